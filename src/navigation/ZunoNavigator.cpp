#include "navigation/ZunoNavigator.h"

#include <mutex>

#include "platform/base/CheckedMutex.h"

namespace {
base::CheckedMutex gMutex;
std::shared_ptr<ZunoNavigator> gShared;  // guarded by gMutex
}  // namespace

std::shared_ptr<ZunoNavigator> ZunoNavigator::shared() {
  std::lock_guard lock(gMutex);
  return gShared;
}

void ZunoNavigator::setShared(std::shared_ptr<ZunoNavigator> navigator) {
  std::lock_guard lock(gMutex);
  gShared = std::move(navigator);
}
