/*
 * Implements the room broadcast facade as a thin layer over the shared ZunoLiveVideoCore engine,
 * plus the flying-comment overlay it owns. initLiveWith starts capture into view_ and turns on
 * listening. startLive connects the push, starts the heartbeat, loads and plays the overlay and
 * starts the frame tick; releaseLive undoes these except the heartbeat. While listening, room
 * events arrive in onRoomEvent, where overlay comments are batched and other events forwarded, and
 * push states from the engine go on to the session delegate. Most camera and push controls pass
 * straight through to the engine.
 */
#include "broadcast/ZunoLiveCore.h"

#include "broadcast/ZunoLiveVideoCore.h"
#include "broadcast/ZunoPlayerLiveHelper.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

std::shared_ptr<ZunoLiveCore> ZunoLiveCore::initCoreWithPlayerDelegate(
    std::weak_ptr<ZunoPlayerDelegate> delegate,
    std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate) {
  BASE_DCHECK_MAIN_THREAD();
  auto core = std::make_shared<ZunoLiveCore>();
  core->delegate_ = std::move(delegate);
  core->sessionDelegate_ = std::move(sessionDelegate);
  // Not opaque and clipping, so the overlay added through the lazy getter stays inside the
  // broadcast view.
  core->view_ = std::make_shared<ui::View>();
  core->view_->setOpaque(false);
  core->view_->setClipsToBounds(true);
  core->view_->addSubview(core->danmakuView());
  return core;
}

ZunoLiveCore::~ZunoLiveCore() = default;

const std::shared_ptr<ZunoDanmakuCanvasView>& ZunoLiveCore::danmakuView() {
  // Made on first use; the saved hide setting is read only here, then kept current by the hide
  // notification.
  if (!danmakuView_) {
    danmakuView_ = std::make_shared<ZunoDanmakuCanvasView>();
    // The overlay covers the picture whatever size the room gives it.
    danmakuView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
    if (ZunoPlayerCommonDanmakuConfig::sharedConfig().hideDanmaku())
      danmakuView_->setHidden(true);
  }
  return danmakuView_;
}

bool ZunoLiveCore::initLiveWith(const std::string& rtmpUrl,
                                gfx::Size videoSize,
                                uint64_t frameRate) {
  BASE_DCHECK_MAIN_THREAD();
  auto videoCore = ZunoLiveVideoCore::sharedinstance();
  const bool capturing = videoCore->LiveInit(rtmpUrl, view_, videoSize, int(frameRate));
  // The engine reports push states to the core through a weak reference; they reach the session
  // delegate through LiveConnectionStatusChanged.
  videoCore->setDelegate(weak_from_this());
  // Subscribing happens whatever LiveInit answered.
  subscribe();
  return capturing;
}

void ZunoLiveCore::subscribe() {
  // Earlier tokens are dropped before the new one is made, so subscriptions_ holds only the
  // current subscription.
  subscriptions_.clear();
  // Turns on roomDelegate() and addComment.
  listening_ = true;
  danmakuView()->setRoomObserver(weak_from_this());
  auto& center = base::NotificationCenter::defaultCenter();
  auto id = center.addObserver(this, ZunoLiveHideDanmuNotification, nullptr,
                               base::bindWeak(weak_from_this(),
                                              [](ZunoLiveCore& self, const base::Notification&) {
                                                self.applyHiddenSetting();
                                              }),
                               // Posts from other threads are carried to the main thread.
                               base::DispatchQueue::main());
  subscriptions_.emplace_back(center, id);
}

std::shared_ptr<ZunoPlayerDelegate> ZunoLiveCore::roomDelegate() const {
  return listening_ ? delegate_.lock() : nullptr;
}

void ZunoLiveCore::startLive() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoLiveVideoCore::sharedinstance()->connect();
  ZunoPlayerLiveHelper::shared().startHeartIfNeed();
  auto delegate = delegate_.lock();
  const auto& overlay = danmakuView();
  // With the room gone, the overlay loads with id 0, an empty server path and an empty port value.
  overlay->loadByCID(delegate ? delegate->roomLiveID() : 0, 0,
                     delegate ? delegate->danmakuServerPath() : std::string(),
                     delegate ? delegate->danmakuServerPort() : base::Value());
  overlay->play();
  frameNumber_ = 0;
  // A running tick is invalidated first, so calling startLive twice leaves one timer; frames
  // restart at 0.
  if (tick_)
    tick_->invalidate();
  tick_ = base::Timer::scheduled(
      kFrameTick, true,
      base::bindWeak(weak_from_this(), [](ZunoLiveCore& self, base::Timer&) { self.frameTick(); }));
}

// Example: three ticks, 1.5 s after startLive, have played frames 0, 1 and 2.
void ZunoLiveCore::frameTick() {
  danmakuView()->playFrame(double(frameNumber_));
  ++frameNumber_;
}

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
  listening_ = false;
  // The overlay is stopped: comments still waiting for their batch have nowhere to go.
  batchClose_.cancel();
  batch_.clear();
  // The heartbeat goes on: between broadcasts the site still hears that the anchor is online.
}

void ZunoLiveCore::releaseCore() {
  BASE_DCHECK_MAIN_THREAD();
  // After this, push states and room events have no one to reach.
  delegate_.reset();
  sessionDelegate_.reset();
}

void ZunoLiveCore::stopLive() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoLiveVideoCore::sharedinstance()->disconnect();
  danmakuView()->stop();
  // Uses the delegate directly, not roomDelegate(), so the end event is sent even after
  // releaseLive.
  if (auto delegate = delegate_.lock())
    delegate->roomEvent(ZunoPlayingEnd{});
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

void ZunoLiveCore::connectPush() {
  ZunoLiveVideoCore::sharedinstance()->connect();
}

void ZunoLiveCore::disconnectPush() {
  ZunoLiveVideoCore::sharedinstance()->disconnect();
}

media::PushFailureReport ZunoLiveCore::lastPushFailure() const {
  return ZunoLiveVideoCore::sharedinstance()->lastPushFailure();
}

void ZunoLiveCore::focusAtPoint(gfx::Point point) {
  ZunoLiveVideoCore::sharedinstance()->focuxAtPoint(point);
}

bool ZunoLiveCore::beautyFace() const {
  return ZunoLiveVideoCore::sharedinstance()->beautyFace();
}

void ZunoLiveCore::applyBeauty(double level) {
  auto videoCore = ZunoLiveVideoCore::sharedinstance();
  // Any nonzero level, negatives included, switches the filter on: 0.5 turns it on, 0 turns it
  // off.
  videoCore->setBeautyFace(level != 0);
  videoCore->setBeautyLevel(level);
}

std::shared_ptr<ui::View> ZunoLiveCore::waterMarkView() const {
  return ZunoLiveVideoCore::sharedinstance()->waterMarkView();
}

void ZunoLiveCore::setWaterMarkView(std::shared_ptr<ui::View> view) {
  ZunoLiveVideoCore::sharedinstance()->setWaterMarkView(std::move(view));
}

void ZunoLiveCore::refreshWaterMark() {
  ZunoLiveVideoCore::sharedinstance()->refreshWaterMark();
}

void ZunoLiveCore::onRoomEvent(const ZunoRoomEvent& event) {
  // Overlay comments are batched even when the room is gone; other events need a listening core
  // and a live delegate.
  if (const auto* comment = std::get_if<ZunoOverlayComment>(&event)) {
    addComment(comment->danmaku);
  } else if (auto d = roomDelegate()) {
    d->roomEvent(event);
  }
}

void ZunoLiveCore::addComment(const std::string& comment) {
  if (!listening_)
    return;
  // The batch shows its first comments only: the rest are counted, not kept for half a second.
  if (batch_.size() >= kBatchLimit) {
    ++droppedComments_;
    return;
  }
  // Only the first comment into an empty batch with no close pending starts the half-second
  // window.
  const bool opens = batch_.empty() && !batchClose_.isPending();
  batch_.push_back(comment);
  if (opens)
    batchClose_.schedule(kBatchWindow, base::bindWeak(weak_from_this(), &ZunoLiveCore::flushBatch));
}

void ZunoLiveCore::flushBatch() {
  std::vector<std::string> batch;
  // Swapping empties batch_ before the overlay is called, so the next comment opens a fresh
  // window.
  batch.swap(batch_);
  const auto& overlay = danmakuView();
  for (const auto& json : batch)
    overlay->addDanmakuWithJson(json);
}

void ZunoLiveCore::applyHiddenSetting() {
  danmakuView()->setHidden(ZunoPlayerCommonDanmakuConfig::sharedConfig().hideDanmaku());
}

// The engine's state number is passed on unchanged.
void ZunoLiveCore::LiveConnectionStatusChanged(uint64_t state) {
  if (auto d = sessionDelegate_.lock())
    d->LiveConnectionStatusChanged(state);
}

void ZunoLiveCore::liveDetectedThroughput(int64_t throughput, int64_t videoRate) {
  if (auto d = sessionDelegate_.lock())
    d->liveDetectedThroughput(throughput, videoRate);
}
