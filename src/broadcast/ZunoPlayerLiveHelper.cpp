/*
 * Runs the online heartbeat singleton on the main thread. startHeartIfNeed schedules a repeating
 * timer that calls tick. tick stops the timer when no access key is stored, or else hands the beat
 * to a test sender or queues a heart request whose outcome is ignored. getStringWithOnline turns a
 * viewer count into display text.
 */
#include "broadcast/ZunoPlayerLiveHelper.h"

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "service/ZunoLiveUserOnlineHeartApi.h"

namespace {

// Set by tests and read as the heart beats, both on the main thread.
std::function<void()>& beatSender() {
  // Heap-allocated and never deleted, so it stays valid at exit.
  static auto* sender = new std::function<void()>;
  return *sender;
}

}  // namespace

ZunoPlayerLiveHelper& ZunoPlayerLiveHelper::shared() {
  static auto* helper = new ZunoPlayerLiveHelper;
  return *helper;
}

void ZunoPlayerLiveHelper::setBeatSender(std::function<void()> sender) {
  BASE_DCHECK_MAIN_THREAD();
  beatSender() = std::move(sender);
}

void ZunoPlayerLiveHelper::startHeartIfNeed() {
  BASE_DCHECK_MAIN_THREAD();
  if (isBeating())
    return;
  // The helper lives for the whole process, so the timer may call it directly.
  timer_ = base::Timer::scheduled(kHeartInterval, true, [](base::Timer&) { shared().tick(); });
}

void ZunoPlayerLiveHelper::stopHeart() {
  BASE_DCHECK_MAIN_THREAD();
  if (timer_)
    timer_->invalidate();
  timer_ = nullptr;
}

void ZunoPlayerLiveHelper::tick() {
  BASE_DCHECK_MAIN_THREAD();
  const auto key = ZunoLiveConfig::sharedConfig().accessKey();
  // A missing or empty key stops the timer; beats resume only after another startHeartIfNeed.
  if (!key || key->empty()) {
    stopHeart();
    return;
  }
  if (beatSender()) {
    beatSender()();
    return;
  }
  auto api = std::make_shared<ZunoLiveUserOnlineHeartApi>();
  api->setCompletionHandler([](const ZunoResultPtr&) {});
  api->setErrorHandler([](const ZunoErrorPtr&, const ZunoResultPtr&) {});
  api->addToQueueAsync();
}

std::string ZunoPlayerLiveHelper::getStringWithOnline(int64_t online) {
  // Counts of 1 or less, including 0 and negatives, give the lone-viewer text; up to 100000000 the
  // number is shown, and above that a fixed text.
  if (online <= 1)
    return "直播间只有你孤单一人";
  if (online <= 100000000)
    return std::to_string(online) + "人正在围观";
  return "全世界的人都挤在这个直播间";
}
