#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uikit/ZNProtocolChainEntry.h"
#include "uikit/ZNRuntimeKit.h"

// A delegate multiplexer: each message goes to the first registered target, from the front,
// whose protocol declares it and which implements it. Entries are never removed; those whose
// targets are gone are skipped.
class ZNProtocolChain {
 public:
  void addFirstWithWeakTarget(std::weak_ptr<ZNChainTarget> target,
                              std::shared_ptr<const ZNProtocol> protocol);
  void addLastWithWeakTarget(std::weak_ptr<ZNChainTarget> target,
                             std::shared_ptr<const ZNProtocol> protocol);
  // The first fitting entry, or null.
  const ZNProtocolChainEntry* entryForSelector(const std::string& selector) const;
  // The chain's own selectors (those every object has), else whether an entry takes it.
  bool respondsToSelector(const std::string& selector) const;
  // The target a message goes to instead of the chain; null for the chain's own selectors and
  // for those no entry takes.
  std::shared_ptr<ZNChainTarget> forwardingTargetForSelector(const std::string& selector) const;
  size_t entryCount() const { return entryArray_.size(); }

 private:
  static bool isOwnSelector(const std::string& selector);
  std::vector<ZNProtocolChainEntry> entryArray_;
};
