/*
 * Drives one anchor broadcast. It builds a clear, clipping container view that holds a lazily made
 * comment overlay, hands that view and the push settings to the shared video core, and turns
 * app-wide notifications into calls on the player delegate. Video-core status callbacks go on to
 * the session delegate. The calls run in this order: initCoreWithPlayerDelegate, then initLiveWith
 * (which subscribes), then startLive (connect, heartbeat, overlay load and a repeating frame
 * tick), then stopLive or releaseLive. Incoming comments are buffered for a short window and shown
 * as one batch.
 */
#include "iUniversal/Live/ZunoLiveCore.h"

#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "iUniversal/Live/ZunoPlayerLiveHelper.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"

namespace {

// Gives the "msg" entry as a string, or an empty string when the payload is not a dictionary or
// has no "msg".
std::string messageOf(const base::Value& info) {
  const base::Value* msg = info.isDictionary() ? info.find("msg") : nullptr;
  return msg ? msg->stringValue() : std::string();
}

}  // namespace

std::shared_ptr<ZunoLiveCore> ZunoLiveCore::initCoreWithPlayerDelegate(
    std::weak_ptr<ZunoPlayerDelegate> delegate,
    std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate) {
  BASE_DCHECK_MAIN_THREAD();
  auto core = std::make_shared<ZunoLiveCore>();
  core->delegate_ = std::move(delegate);
  core->sessionDelegate_ = std::move(sessionDelegate);
  core->view_ = std::make_shared<ui::View>();
  core->view_->setOpaque(false);
  core->view_->setClipsToBounds(true);
  // danmakuView() creates the overlay on first use, so the container holds it from the start and
  // every later call reuses that same instance.
  core->view_->addSubview(core->danmakuView());
  return core;
}

ZunoLiveCore::~ZunoLiveCore() = default;

const std::shared_ptr<ZunoDanmakuCanvasView>& ZunoLiveCore::danmakuView() {
  if (!danmakuView_) {
    danmakuView_ = std::make_shared<ZunoDanmakuCanvasView>();
    // The overlay covers the picture whatever size the room gives it.
    danmakuView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
    // The saved hide setting is read only when the overlay is created; later changes arrive
    // through hideSettingChanged.
    if (ZunoPlayerCommonDanmakuConfig::sharedConfig().hideDanmaku())
      danmakuView_->setHidden(true);
  }
  return danmakuView_;
}

bool ZunoLiveCore::initLiveWith(const std::string& rtmpUrl,
                                gfx::Size videoSize,
                                uint64_t bitRate,
                                uint64_t frameRate) {
  BASE_DCHECK_MAIN_THREAD();
  auto videoCore = ZunoLiveVideoCore::sharedinstance();
  // The 64-bit rates are narrowed to int for the video core. The delegate and the subscriptions
  // are set whatever LiveInit returns.
  const bool capturing = videoCore->LiveInit(rtmpUrl, view_, videoSize, int(bitRate),
                                             int(frameRate));
  videoCore->setDelegate(weak_from_this());
  subscribe();
  return capturing;
}

void ZunoLiveCore::subscribe() {
  // Emptied first, so a repeated initLiveWith keeps one entry per name instead of adding another.
  subscriptions_.clear();
  observe(ZunoReceiveDanmakuNotification, &ZunoLiveCore::danmakuArrived);
  observe(ZunoWebLiveRoomCutOffNotification, &ZunoLiveCore::cutOff);
  observe(ZunoMediaPlayerEndLiveNotification, &ZunoLiveCore::playingEnd);
  observe(ZunoMediaPlayerCutOffNotification, &ZunoLiveCore::cuttingOff);
  observe(ZunoLiveLockRoomNotification, &ZunoLiveCore::lockingRoom);
  observe(ZunoRoomOnlineChangeNotification, &ZunoLiveCore::onlineChanged);
  observe(ZunoLiveDidReceiveGiftNotification, &ZunoLiveCore::giftArrived);
  observe(ZunoLiveLordEnterNotification, &ZunoLiveCore::lordEntered);
  observe(ZunoLiveRecieveDanmuDicNotification, &ZunoLiveCore::danmuDicArrived);
  observe(ZunoLiveHideDanmuNotification, &ZunoLiveCore::hideSettingChanged);
}

void ZunoLiveCore::observe(const char* name,
                           void (ZunoLiveCore::*handler)(const base::Value& userInfo)) {
  auto& center = base::NotificationCenter::defaultCenter();
  auto callback = base::bindWeak(weak_from_this(),
                                 [handler](ZunoLiveCore& self, const base::Notification& n) {
                                   (self.*handler)(n.userInfo);
                                 });
  // Posts from other threads are carried to the main thread.
  auto id = center.addObserver(this, name, nullptr, std::move(callback),
                               base::DispatchQueue::main());
  // Each registration's center and id are kept together; releaseLive empties this list when the
  // broadcast is torn down.
  subscriptions_.emplace_back(center, id);
}

void ZunoLiveCore::startLive() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoLiveVideoCore::sharedinstance()->connect();
  ZunoPlayerLiveHelper::shared().startHeartIfNeed();
  auto delegate = delegate_.lock();
  const auto& overlay = danmakuView();
  // Without a live delegate the overlay is loaded with room 0, an empty server path and a null
  // port.
  overlay->loadByCID(delegate ? delegate->roomLiveID() : 0, 0,
                     delegate ? delegate->danmakuServerPath() : std::string(),
                     delegate ? delegate->danmakuServerPort() : base::Value());
  overlay->play();
  frameNumber_ = 0;
  // Any earlier timer is stopped first, so a second startLive leaves a single tick running,
  // counting again from frame 0.
  if (tick_)
    tick_->invalidate();
  tick_ = base::Timer::scheduled(
      kFrameTick, true,
      base::bindWeak(weak_from_this(), [](ZunoLiveCore& self, base::Timer&) { self.frameTick(); }));
}

void ZunoLiveCore::frameTick() {
  danmakuView()->playFrame(double(frameNumber_));
  ++frameNumber_;
}

// Unlike stopLive, this also releases the video core, stops the tick and drops the subscriptions,
// and it sends the delegate no end event.
void ZunoLiveCore::releaseLive() {
  BASE_DCHECK_MAIN_THREAD();
  auto videoCore = ZunoLiveVideoCore::sharedinstance();
  videoCore->disconnect();
  videoCore->LiveRelease();
  danmakuView()->stop();
  if (tick_)
    tick_->invalidate();
  tick_ = nullptr;
  subscriptions_.clear();
  // The overlay is stopped: comments still waiting for their batch have nowhere to go.
  batchClose_.cancel();
  batch_.clear();
  // A heartbeat with no broadcast would keep the anchor online after the room closed.
  ZunoPlayerLiveHelper::shared().stopHeart();
}

void ZunoLiveCore::releaseCore() {
  BASE_DCHECK_MAIN_THREAD();
  delegate_.reset();
  sessionDelegate_.reset();
}

// Keeps the tick timer, the subscriptions and the video core set up; the delegate hears the end
// with an empty message.
void ZunoLiveCore::stopLive() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoLiveVideoCore::sharedinstance()->disconnect();
  danmakuView()->stop();
  if (auto delegate = delegate_.lock())
    delegate->eventAfterPlayingEnd("");
  ZunoPlayerLiveHelper::shared().stopHeart();
}

void ZunoLiveCore::setLiveMute(bool mute) {
  ZunoLiveVideoCore::sharedinstance()->setMute(mute);
}

void ZunoLiveCore::openTorch(bool on) {
  ZunoLiveVideoCore::sharedinstance()->setTorch(on);
}

void ZunoLiveCore::useCamera(bool front) {
  ZunoLiveVideoCore::sharedinstance()->setCameraFront(front);
}

void ZunoLiveCore::addCustomView(std::shared_ptr<ui::View> view) {
  view_->addSubview(std::move(view));
}

void ZunoLiveCore::danmakuArrived(const base::Value& info) {
  const base::Value* text = info.isDictionary() ? info.find("danmaku") : nullptr;
  if (!text || !text->isString())
    return;
  // Only a comment that finds no batch and no pending close schedules the close; every other
  // comment just joins the waiting batch.
  const bool opens = batch_.empty() && !batchClose_.isPending();
  batch_.push_back(text->string());
  if (opens)
    batchClose_.schedule(kBatchWindow,
                         base::bindWeak(weak_from_this(), &ZunoLiveCore::flushBatch));
}

void ZunoLiveCore::flushBatch() {
  std::vector<std::string> batch;
  // Swapping first leaves batch_ empty, so comments that arrive after this flush open a new
  // window. Comments past kBatchLimit are dropped: with a limit of 3 and 5 waiting, the first 3
  // are shown and the last 2 are lost.
  batch.swap(batch_);
  if (batch.size() > kBatchLimit)
    batch.resize(kBatchLimit);
  const auto& overlay = danmakuView();
  for (const auto& json : batch)
    overlay->addDanmakuWithJson(json);
}

void ZunoLiveCore::cutOff(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->eventWebLiveRoomCutOff(messageOf(info));
}

void ZunoLiveCore::playingEnd(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->eventAfterPlayingEnd(messageOf(info));
}

void ZunoLiveCore::cuttingOff(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->eventAfterCuttingOff(messageOf(info));
}

void ZunoLiveCore::lockingRoom(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->eventAfterLockingRoom(messageOf(info));
}

void ZunoLiveCore::onlineChanged(const base::Value& info) {
  const base::Value* count = info.isDictionary() ? info.find("count") : nullptr;
  // A missing count is still passed on, as a null value.
  if (auto d = delegate_.lock())
    d->audienceDidChange(count ? *count : base::Value());
}

void ZunoLiveCore::giftArrived(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->didReceiveGift(info);
}

void ZunoLiveCore::lordEntered(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->lordEnter(info);
}

void ZunoLiveCore::danmuDicArrived(const base::Value& info) {
  if (auto d = delegate_.lock())
    d->recieveDanmu(info);
}

// The payload is ignored; the setting is read again from the shared config.
void ZunoLiveCore::hideSettingChanged(const base::Value&) {
  applyHiddenSetting();
}

void ZunoLiveCore::applyHiddenSetting() {
  danmakuView()->setHidden(ZunoPlayerCommonDanmakuConfig::sharedConfig().hideDanmaku());
}

// Video-core callbacks, which arrive because initLiveWith made this core the video core's
// delegate, are relayed to the session delegate and go nowhere once releaseCore has cleared it.
void ZunoLiveCore::LiveConnectionStatusChanged(uint64_t state) {
  if (auto d = sessionDelegate_.lock())
    d->LiveConnectionStatusChanged(state);
}

void ZunoLiveCore::liveDetectedThroughput(int64_t throughput, int64_t videoRate) {
  if (auto d = sessionDelegate_.lock())
    d->liveDetectedThroughput(throughput, videoRate);
}
