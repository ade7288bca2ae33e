#pragma once

#include <memory>

#include "uikit/ZNRuntimeKit.h"

// One target of a protocol chain, held weakly, with the protocol it stands for.
class ZNProtocolChainEntry {
 public:
  ZNProtocolChainEntry(std::weak_ptr<ZNChainTarget> target,
                       std::shared_ptr<const ZNProtocol> protocol)
      : target(std::move(target)), protocol(std::move(protocol)) {}
  std::weak_ptr<ZNChainTarget> target;
  std::shared_ptr<const ZNProtocol> protocol;
};
