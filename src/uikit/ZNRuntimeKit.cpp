/*
 * Tests protocol membership with at most two set lookups, required selectors first.
 */
#include "uikit/ZNRuntimeKit.h"

bool ZNRuntimeKit::protocolImplementsRespondToSelector(const ZNProtocol& protocol,
                                                       const std::string& selector) {
  if (protocol.requiredInstanceMethods.count(selector))
    return true;
  return protocol.optionalInstanceMethods.count(selector) > 0;
}
