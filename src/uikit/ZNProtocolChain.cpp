/*
 * Keeps an ordered vector of (weak target, protocol) entries. A lookup walks from the front and
 * takes the first entry whose protocol declares the selector and whose still-live target responds
 * to it. respondsToSelector and forwardingTargetForSelector both check the chain's own selectors
 * before any entry, so those are never forwarded.
 */
#include "uikit/ZNProtocolChain.h"

#include <array>

void ZNProtocolChain::addFirstWithWeakTarget(std::weak_ptr<ZNChainTarget> target,
                                             std::shared_ptr<const ZNProtocol> protocol) {
  // Front insertion makes this entry win over every existing one for the selectors they share;
  // each insertion shifts the whole vector.
  entryArray_.insert(entryArray_.begin(),
                     ZNProtocolChainEntry(std::move(target), std::move(protocol)));
}

void ZNProtocolChain::addLastWithWeakTarget(std::weak_ptr<ZNChainTarget> target,
                                            std::shared_ptr<const ZNProtocol> protocol) {
  entryArray_.emplace_back(std::move(target), std::move(protocol));
}

const ZNProtocolChainEntry* ZNProtocolChain::entryForSelector(const std::string& selector) const {
  for (const auto& entry : entryArray_) {
    // The protocol is checked before the target is locked; an entry with a null protocol never
    // matches.
    if (!entry.protocol ||
        !ZNRuntimeKit::protocolImplementsRespondToSelector(*entry.protocol, selector))
      continue;
    // An expired target only skips its entry. The entry stays in the vector and still counts in
    // entryCount.
    auto target = entry.target.lock();
    if (!target || !target->respondsToSelector(selector))
      continue;
    return &entry;
  }
  return nullptr;
}

bool ZNProtocolChain::isOwnSelector(const std::string& selector) {
  static const std::array<const char*, 6> kOwn = {
      "respondsToSelector:", "conformsToProtocol:", "isEqual:", "hash", "description", "class"};
  for (const char* own : kOwn) {
    if (selector == own)
      return true;
  }
  return false;
}

bool ZNProtocolChain::respondsToSelector(const std::string& selector) const {
  return isOwnSelector(selector) || entryForSelector(selector) != nullptr;
}

std::shared_ptr<ZNChainTarget> ZNProtocolChain::forwardingTargetForSelector(
    const std::string& selector) const {
  if (isOwnSelector(selector))
    return nullptr;
  const ZNProtocolChainEntry* entry = entryForSelector(selector);
  // The returned shared_ptr keeps the target alive for as long as the caller holds it.
  return entry ? entry->target.lock() : nullptr;
}
