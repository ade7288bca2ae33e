#include "navigation/ZunoNavigator.h"

#include <utility>

#include "platform/base/SequenceChecker.h"

namespace {
// The shell sets it and screens read it, all on the main thread: checked there, no lock.
std::shared_ptr<ZunoNavigator> gShared;
}  // namespace

std::shared_ptr<ZunoNavigator> ZunoNavigator::shared() {
  BASE_DCHECK_MAIN_THREAD();
  return gShared;
}

void ZunoNavigator::setShared(std::shared_ptr<ZunoNavigator> navigator) {
  BASE_DCHECK_MAIN_THREAD();
  gShared = std::move(navigator);
}
