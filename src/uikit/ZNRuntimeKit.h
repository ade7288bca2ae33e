#pragma once

#include <memory>
#include <set>
#include <string>

// A protocol as the chain sees it: its name and the selectors it declares.
struct ZNProtocol {
  std::string name;
  std::set<std::string> requiredInstanceMethods;
  std::set<std::string> optionalInstanceMethods;
};

// What every object that takes part in a protocol chain answers.
class ZNChainTarget {
 public:
  virtual ~ZNChainTarget() = default;
  // Whether the object implements the selector.
  virtual bool respondsToSelector(const std::string& selector) const = 0;
};

class ZNRuntimeKit {
 public:
  // Whether the protocol declares the selector as a required instance method, else as an
  // optional one.
  static bool protocolImplementsRespondToSelector(const ZNProtocol& protocol,
                                                  const std::string& selector);
};
