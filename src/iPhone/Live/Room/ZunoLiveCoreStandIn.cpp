/*
 * Wraps the shared ZunoLiveVideoCore for one room: initCoreWithPlayerDelegate builds a clipping
 * container view with a comment-overlay child, initLiveWith starts the push into it and subscribes
 * to six room notifications, startLive connects, releaseLive disconnects, releases and drops the
 * subscriptions, and releaseCore forgets both delegates. Connection status is relayed to the
 * session delegate; notifications reach the player delegate on the main queue, and both are held
 * weakly, so events after either is gone are dropped.
 */
#include "iPhone/Live/Room/ZunoRoomLinks.h"

#if !__has_include("iUniversal/Live/ZunoLiveCore.h")

#include "danmaku/ZunoDanmakuNotifications.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"

std::shared_ptr<ZunoLiveCore> ZunoLiveCore::initCoreWithPlayerDelegate(
    std::weak_ptr<ZunoPlayerDelegate> delegate,
    std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate) {
  // The core must be shared-owned: initLiveWith and observe use shared_from_this and
  // weak_from_this.
  auto core = std::make_shared<ZunoLiveCore>();
  core->delegate_ = std::move(delegate);
  core->sessionDelegate_ = std::move(sessionDelegate);
  core->view_ = ui::View::make();
  core->view_->setOpaque(false);
  core->view_->setClipsToBounds(true);
  core->danmakuView_ = ui::View::make();
  core->view_->addSubview(core->danmakuView_);
  return core;
}

bool ZunoLiveCore::initLiveWith(const std::string& rtmpUrl,
                                gfx::Size videoSize,
                                uint64_t bitRate,
                                uint64_t frameRate) {
  auto video = ZunoLiveVideoCore::sharedinstance();
  // Bit rate and frame rate are narrowed to int; the result is whether the video core's init
  // succeeded, yet the delegate and subscriptions are set either way.
  const bool started = video->LiveInit(rtmpUrl, view_, videoSize, static_cast<int>(bitRate),
                                       static_cast<int>(frameRate));
  // The video core reports connection status to this core, which forwards it through
  // LiveConnectionStatusChanged.
  video->setDelegate(std::weak_ptr<LIVEVCSessionDelegate>(shared_from_this()));
  observe(ZunoRoomOnlineChangeNotification, &ZunoLiveCore::onlineChanged);
  observe(ZunoLiveDidReceiveGiftNotification, &ZunoLiveCore::giftArrived);
  observe(ZunoWebLiveRoomCutOffNotification, &ZunoLiveCore::cutOff);
  observe(ZunoMediaPlayerEndLiveNotification, &ZunoLiveCore::playingEnd);
  observe(ZunoMediaPlayerCutOffNotification, &ZunoLiveCore::cuttingOff);
  observe(ZunoLiveLockRoomNotification, &ZunoLiveCore::lockingRoom);
  return started;
}

void ZunoLiveCore::observe(const char* name, void (ZunoLiveCore::*handler)(const base::Value&)) {
  auto& center = base::NotificationCenter::defaultCenter();
  // Each entry pairs the centre with the observer token; handlers are bound through a weak pointer
  // to the core and dispatched on the main queue, unpacking userInfo for the handler.
  subscriptions_.emplace_back(
      center, center.addObserver(this, name, nullptr,
                                 base::bindWeak(weak_from_this(),
                                                [handler](ZunoLiveCore& core,
                                                          const base::Notification& n) {
                                                  (core.*handler)(n.userInfo);
                                                }),
                                 base::DispatchQueue::main()));
}

void ZunoLiveCore::startLive() {
  ZunoLiveVideoCore::sharedinstance()->connect();
}

void ZunoLiveCore::releaseLive() {
  auto video = ZunoLiveVideoCore::sharedinstance();
  video->disconnect();
  video->LiveRelease();
  // Subscriptions go last, after the stream is disconnected and released.
  subscriptions_.clear();
}

void ZunoLiveCore::releaseCore() {
  delegate_.reset();
  sessionDelegate_.reset();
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

void ZunoLiveCore::LiveConnectionStatusChanged(uint64_t state) {
  if (auto session = sessionDelegate_.lock())
    session->LiveConnectionStatusChanged(state);
}

void ZunoLiveCore::onlineChanged(const base::Value& info) {
  // The count value is passed through unconverted, unlike the string messages below.
  if (auto room = delegate_.lock())
    room->audienceDidChange(info["count"]);
}

void ZunoLiveCore::giftArrived(const base::Value& info) {
  if (auto room = delegate_.lock())
    room->didReceiveGift(info);
}

void ZunoLiveCore::cutOff(const base::Value& info) {
  if (auto room = delegate_.lock())
    room->eventWebLiveRoomCutOff(info["msg"].stringValue());
}

void ZunoLiveCore::playingEnd(const base::Value& info) {
  if (auto room = delegate_.lock())
    room->eventAfterPlayingEnd(info["msg"].stringValue());
}

void ZunoLiveCore::cuttingOff(const base::Value& info) {
  if (auto room = delegate_.lock())
    room->eventAfterCuttingOff(info["msg"].stringValue());
}

void ZunoLiveCore::lockingRoom(const base::Value& info) {
  if (auto room = delegate_.lock())
    room->eventAfterLockingRoom(info["msg"].stringValue());
}

#endif
