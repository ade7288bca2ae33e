#include "navigation/ZunoNavigator.h"

#include <mutex>

namespace {
std::mutex gMutex;
std::shared_ptr<ZunoNavigator> gShared;
}  // namespace

std::shared_ptr<ZunoNavigator> ZunoNavigator::shared() {
  std::lock_guard lock(gMutex);
  return gShared;
}

void ZunoNavigator::setShared(std::shared_ptr<ZunoNavigator> navigator) {
  std::lock_guard lock(gMutex);
  gShared = std::move(navigator);
}
