/*
 * Runs the broadcaster's live room that both room layouts share. On load it starts the push
 * stream, and it follows the app's lifecycle, incoming calls, audio routes and reachability
 * through observers run on the main queue. It reacts to the comment server's events and takes a
 * broadcast through its end via the shared ZunoBroadcastState. claimEnd() moves the state to
 * Ending, disconnectLiveStream() moves it to Ended and releases the stream, and dismissRoom()
 * moves it to Dismissed. Each step checks the phase first, so the network, the site, the anchor
 * and a quit can all trigger an end and it happens once. End figures go to the delegate twice: at
 * once with zero gains, then again after a room-info request.
 */
#include "room/ZunoBaseLiveViewController.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <utility>

#include "broadcast/ZunoPreviewCamera.h"
#include "gift/ZunoGiftLatiaoView.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoPrepareDefaults.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/media/AudioSession.h"
#include "platform/media/LiveTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "room/ZunoStringCommonMethod.h"
#include "room_panels/ZunoLiveDockedPanel.h"
#include "room_panels/ZunoLiveMoreOptionView.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoReachability.h"
#include "service/ZunoReportManager.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoCommonMethods.h"
#include "uikit/ZunoImageAlertView.h"

namespace {

// This is the border colour of the tap-to-focus box.
constexpr gfx::Color kFocusColor = gfx::Color::rgb(35, 174, 230);

ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

// These tags are shared with the more-option bar, so its buttons' tags and the saved bar-state
// array match the switch cases below.
constexpr int64_t kLockTag = ZunoLiveMoreOptionView::kLockTag;
constexpr int64_t kMuteTag = ZunoLiveMoreOptionView::kMuteTag;
constexpr int64_t kTorchTag = ZunoLiveMoreOptionView::kTorchTag;
constexpr int64_t kFrontCameraTag = ZunoLiveMoreOptionView::kFrontCameraTag;

// What a figure gained from `start` to `end`, never below 0. The site's figures are any 64-bit
// numbers: a gain wider than the type holds reads as the largest one.
int64_t endFigureGain(int64_t start, int64_t end) {
  // A fall, or no change, counts as no gain. For example, start 100 and end 90 gives 0, while
  // start 100 and end 130 gives 30.
  if (end <= start)
    return 0;
  int64_t gain = 0;
  // Start INT64_MIN with end INT64_MAX overflows the subtraction, so the result is clamped to
  // INT64_MAX.
  return __builtin_sub_overflow(end, start, &gain) ? std::numeric_limits<int64_t>::max() : gain;
}

}  // namespace

ZunoBaseLiveViewController::ZunoBaseLiveViewController() = default;

// Both observer sets and the call center go with the controller.
ZunoBaseLiveViewController::~ZunoBaseLiveViewController() {
  removeBaseNotifications();
  removeNotifications();
}

void ZunoBaseLiveViewController::setBroadcastState(std::shared_ptr<ZunoBroadcastState> state) {
  BASE_DCHECK_MAIN_THREAD();
  // Only a state in the Ready phase is taken. A null state, or one already past Ready, is ignored
  // and the previous state is kept. viewDidLoad needs a state set here, because initLiveStream
  // moves it to Live.
  if (state && state->phase() == ZunoBroadcastState::Phase::Ready)
    state_ = std::move(state);
}

void ZunoBaseLiveViewController::setLiveItem(std::shared_ptr<ZunoLiveItem> item) {
  liveItem_ = std::move(item);
}

void ZunoBaseLiveViewController::setDelegate(std::weak_ptr<ZunoBaseLiveViewDelegate> delegate) {
  delegate_ = std::move(delegate);
}

// ---- the stream -----------------------------------------------------------------------------

void ZunoBaseLiveViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  // The stream is started before createFocusBox, so the picture view exists for the box to sit
  // above it.
  ZunoRoomControllerBase::viewDidLoad();
  initLiveStream();
  // These calls clear the topic that a previous room left in the shared config.
  config().setCurrentLiveTopic(std::string());
  config().setCurrentTopicArray(base::Value());
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  // The tap is bound weakly. The controller is also the recognizer's delegate, so
  // gestureRecognizerShouldReceiveTouch filters which touches reach it.
  tap_ = std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(std::weak_ptr<ZunoBaseLiveViewController>(self),
                     [](ZunoBaseLiveViewController& room, ui::GestureRecognizer& recognizer) {
                       room.singleTapView(recognizer);
                     }));
  tap_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
  view()->addGestureRecognizer(tap_);
  createFocusBox();
}

void ZunoBaseLiveViewController::initLiveStream() {
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  // The core is made once and reused if the stream is set up again.
  if (!liveCore_)
    liveCore_ = ZunoLiveCore::initCoreWithPlayerDelegate(
        std::weak_ptr<ZunoPlayerDelegate>(self), std::weak_ptr<LIVEVCSessionDelegate>(self));
  const std::string url = config().rtmpUrl().value_or("");
  auto picture = liveCore_->view();
  picture->setFrame(view()->bounds());
  picture->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // Index 0 puts the picture behind every other subview of the room.
  view()->insertSubview(picture, 0);
  picture->layoutIfNeeded();
  // The phase becomes Live before pushing starts. applicationWillTerminate and holdCloseRequest
  // decide by this phase.
  state_->moveTo(ZunoBroadcastState::Phase::Live);
  startedVideoSize_ = liveVideoSize();
  liveCore_->initLiveWith(url, startedVideoSize_, 30);
  liveCore_->startLive();
}

gfx::Size ZunoBaseLiveViewController::liveVideoSize(std::optional<ZunoSceneType> scene,
                                                    bool vertical) {
  // Outdoor in portrait is 720×1280. Any other scene, or none, is 480×860. Landscape swaps the
  // sides, for example 860×480.
  const gfx::Size portrait =
      scene == ZunoSceneType::Outdoor ? gfx::Size{720, 1280} : gfx::Size{480, 860};
  return vertical ? portrait : gfx::Size{portrait.height, portrait.width};
}

gfx::Size ZunoBaseLiveViewController::liveVideoSize() const {
  return liveVideoSize(config().sceneType(), config().isLiveVertical());
}

// ---- application, calls, routes --------------------------------------------------------------

void ZunoBaseLiveViewController::addBaseNotifications() {
  BASE_DCHECK_MAIN_THREAD();
  // Removing first means a second call does not register every observer twice.
  removeBaseNotifications();
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  std::weak_ptr<ZunoBaseLiveViewController> weak = self;
  auto& center = base::NotificationCenter::defaultCenter();
  auto add = [&](const char* name, const void* object,
                 void (*handler)(ZunoBaseLiveViewController&, const base::Notification&)) {
    // Each token is kept in baseObservers_, and its handler is bound weakly and run on the main
    // queue.
    baseObservers_.emplace_back(
        center, center.addObserver(this, name, object, base::bindWeak(weak, handler),
                                   base::DispatchQueue::main()));
  };
  add(ui::kApplicationDidEnterBackgroundNotification, nullptr,
      [](ZunoBaseLiveViewController& room, const base::Notification&) {
        room.didEnterBackgroundNotification();
      });
  add(ui::kApplicationWillEnterForegroundNotification, nullptr,
      [](ZunoBaseLiveViewController& room, const base::Notification&) {
        room.applicationWillEnterForeground();
      });
  add(ui::kApplicationWillTerminateNotification, nullptr,
      [](ZunoBaseLiveViewController& room, const base::Notification&) {
        room.applicationWillTerminate();
      });
  // The audio session posts on a thread of its own; the toast belongs on the main thread.
  add(media::AudioSession::kRouteChangeNotification, &media::AudioSession::shared(),
      [](ZunoBaseLiveViewController& room, const base::Notification& n) {
        room.outputDeviceChanged(n.userInfo);
      });
  callCenter_ = std::make_unique<media::CallCenter>();
  // Call events arrive off the main thread. They are re-posted to the main queue, weakly, before
  // the room acts on them.
  callCenter_->setCallEventHandler([weak](media::CallState state) {
    base::postWeak(*base::DispatchQueue::main(), weak,
                   [state](ZunoBaseLiveViewController& room) { room.callEvent(state); });
  });
}

void ZunoBaseLiveViewController::removeBaseNotifications() {
  baseObservers_.clear();
  becomeActiveObserver_.reset();
  callCenter_.reset();
}

void ZunoBaseLiveViewController::callEvent(media::CallState state) {
  // Only an incoming call matters, and it is handled like going to the background.
  if (state != media::CallState::Incoming)
    return;
  didEnterBackgroundNotification();
  // One check when the application is active again, however many calls came in.
  auto& center = base::NotificationCenter::defaultCenter();
  std::weak_ptr<ZunoBaseLiveViewController> weak =
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  becomeActiveObserver_ = base::ObserverToken(
      center,
      center.addObserver(
          this, ui::kApplicationDidBecomeActiveNotification, nullptr,
          base::bindWeak(weak, [](ZunoBaseLiveViewController& room,
                                  const base::Notification&) { room.applicationDidReceiveCall(); }),
          base::DispatchQueue::main()));
}

void ZunoBaseLiveViewController::applicationDidReceiveCall() {
  // This runs the foreground status check once, then drops the observer so a later activation does
  // not repeat it.
  applicationWillEnterForeground();
  becomeActiveObserver_.reset();
}

void ZunoBaseLiveViewController::applicationWillTerminate() {
  // A quit on the air is the broadcast's end: the site answers its close with "PREPARING" on the
  // comment connection, still open while the app quits, and that answer is no second end.
  if (broadcastPhase() == ZunoBroadcastState::Phase::Live)
    claimEnd();
  // The room close is sent on every quit, whether or not the broadcast was live.
  closeLiveRoom();
}

void ZunoBaseLiveViewController::outputDeviceChanged(const base::Value& userInfo) {
  BASE_DCHECK_MAIN_THREAD();
  // The notice carries the reason as the system's number.
  const auto reason = static_cast<media::AudioRouteChangeReason>(
      userInfo[media::AudioSession::kRouteChangeReasonKey].intValue());
  // The tip shows only when a new output device appears while music plays.
  if (reason == media::AudioRouteChangeReason::NewDeviceAvailable &&
      ZunoMusicPlayer::sharedMusicManager().isPlaying())
    ProgressHUD::showError(std::string(kHeadphoneTip));
}

// ---- teardown -------------------------------------------------------------------------------

bool ZunoBaseLiveViewController::claimEnd() {
  BASE_DCHECK_MAIN_THREAD();
  // Once ended, the claim fails. The site events and the anchor's end proceed only on a true
  // result, so they act only once.
  if (state_->hasEnded())
    return false;
  return state_->moveTo(ZunoBroadcastState::Phase::Ending);
}

void ZunoBaseLiveViewController::disconnectLiveStream() {
  BASE_DCHECK_MAIN_THREAD();
  // A second teardown finds the state torn down and does nothing.
  if (state_->hasTornDown())
    return;
  // A teardown nobody claimed the end for still ends the broadcast first.
  claimEnd();
  state_->moveTo(ZunoBroadcastState::Phase::Ended);
  closeLiveRoom();
  if (liveCore_) {
    liveCore_->releaseLive();
    liveCore_->releaseCore();
  }
  auto& music = ZunoMusicPlayer::sharedMusicManager();
  if (music.isPlaying())
    music.pause();
  music.releaseMusicPlayer();
  // The current wall time goes into the report as decimal seconds. 32 bytes hold any int64 value
  // with its sign.
  char now[32];
  std::snprintf(now, sizeof now, "%" PRId64,
                static_cast<int64_t>(base::Clock::current().wallTime()));
  ZunoReportManager::sendCustomReportWithEid(
      std::string("castnova_end_push"),
      base::Value::dictionary({{"roomid", config().liveRoomId().value_or("")}, {"starttime", now}}),
      false);
}

void ZunoBaseLiveViewController::closeLiveRoom() {
  // The tries outlast the room: a close none of them confirmed is said over whatever shows then.
  ZunoLiveApi::closeRoom(config().liveRoomId().value_or(""), config().isLiveVertical(),
                         &ZunoCommonMethods::sayHowRoomCloseEnded);
}

// ---- focus ----------------------------------------------------------------------------------

void ZunoBaseLiveViewController::createFocusBox() {
  // The box stays hidden until a tap. Touch is disabled on it, so it never takes a tap meant for
  // the view beneath.
  focusBox_ = ui::View::make({0, 0, kFocusBoxSize, kFocusBoxSize});
  focusBox_->setBackgroundColor(gfx::Color::clearColor());
  focusBox_->setBorderWidth(5);
  focusBox_->setBorderColor(kFocusColor);
  focusBox_->setHidden(true);
  focusBox_->setUserInteractionEnabled(false);
  // The box is placed just above the stream picture, so it shows over the video but below controls
  // added later.
  view()->insertSubviewAbove(focusBox_, liveCore_ ? liveCore_->view().get() : nullptr);
}

void ZunoBaseLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  // The point is in the room view's coordinates, and both the camera focus and the box animation
  // use it.
  const gfx::Point point = recognizer.locationInView(view().get());
  liveCore_->focusAtPoint(point);
  runBoxAnimationOnView(focusBox_, point);
}

void ZunoBaseLiveViewController::runBoxAnimationOnView(const std::shared_ptr<ui::View>& box,
                                                       gfx::Point point) {
  if (!box)
    return;
  box->setCenter(point);
  box->setHidden(false);
  // The box shrinks to half size over 0.2 s. After 0.5 s more it hides and returns to full size
  // for the next tap.
  ui::View::animate(
      0.2, 0, ui::AnimationOptions{},
      [box] { box->setTransform(gfx::AffineTransform::scale(0.5, 0.5)); },
      [box](bool) {
        base::DispatchQueue::main()->after(0.5, [box] {
          box->setHidden(true);
          box->setTransform(gfx::AffineTransform::identity());
        });
      });
}

bool ZunoBaseLiveViewController::touchFilterAccepts(const std::string& className) {
  // Our platform's names for the phone's content view, label, search bar, image view, button
  // and slider, plus the room's own input bar; exact names, so subclasses are not filtered.
  static const char* kFiltered[] = {"TableViewCellContentView",
                                    "Label",
                                    "ZunoLiveSearchBarView",
                                    "SearchBar",
                                    "ImageView",
                                    "Button",
                                    "Slider"};
  // The result is true when the class name is none of these. "Button" is refused, while a subclass
  // such as "ZunoLiveButton" still reaches the tap.
  return std::none_of(std::begin(kFiltered), std::end(kFiltered),
                      [&](const char* name) { return className == name; });
}

bool ZunoBaseLiveViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                     const ui::Touch& touch) {
  auto touched = touch.view();
  // A touch with no view still goes to the tap.
  if (!touched)
    return true;
  if (!touchFilterAccepts(touched->className()))
    return false;
  const auto room = view();
  // This walks up from the touched view to the room's view. Any docked panel on the way keeps the
  // touch, so taps on panels never refocus the camera.
  for (auto v = touched; v && v != room; v = v->superview()) {
    if (dynamic_cast<const ZunoLiveDockedPanel*>(v.get()))
      return false;
  }
  return true;
}

// ---- the comment server -------------------------------------------------------------------

std::string ZunoBaseLiveViewController::danmakuServerPath() {
  // The result is empty when there is no item or no comment address.
  return liveItem_ && liveItem_->cmt ? *liveItem_->cmt : std::string();
}

base::Value ZunoBaseLiveViewController::danmakuServerPort() {
  // The result is a null Value when the item has no comment port.
  return liveItem_ && liveItem_->cmtPort ? base::Value(*liveItem_->cmtPort) : base::Value();
}

int64_t ZunoBaseLiveViewController::roomLiveID() {
  // The result is 0 without a room id. Otherwise the id is read through base::Value, whatever form
  // it came in.
  return liveItem_ && liveItem_->room_id ? base::Value(*liveItem_->room_id).intValue() : 0;
}

void ZunoBaseLiveViewController::roomEvent(const ZunoRoomEvent& event) {
  // Every kind is named here: a kind added to the events does not build until the room says
  // what it does with it.
  struct Handlers {
    ZunoBaseLiveViewController& room;
    void operator()(const ZunoViewerCount& e) const { room.audienceDidChange(e.count); }
    void operator()(const ZunoGiftMessage& e) const { room.didReceiveGift(e); }
    void operator()(const ZunoWebLiveRoomCutOff& e) const { room.eventWebLiveRoomCutOff(e.msg()); }
    void operator()(const ZunoCuttingOff& e) const { room.eventAfterCuttingOff(e.msg()); }
    void operator()(const ZunoLockingRoom& e) const { room.eventAfterLockingRoom(e.msg()); }
    // Comments reach the picture through the live core's overlay, which keeps them.
    void operator()(const ZunoOverlayComment&) const {}
    void operator()(const ZunoWelcomeMessage&) const {}
    void operator()(const ZunoCommentMessage&) const {}
    void operator()(const ZunoPlayingEnd&) const {}
  };
  std::visit(Handlers{*this}, event);
}

// ---- end figures ----------------------------------------------------------------------------

int64_t ZunoBaseLiveViewController::integerOf(const base::Value& value) {
  // The value goes through its text, so the number 1200 and the text "1200" both give 1200.
  return base::Value(value.stringValue()).intValue();
}

void ZunoBaseLiveViewController::requestStartScore() {
  std::weak_ptr<ZunoBaseLiveViewController> weak =
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  ZunoLiveApi::getRoomInfo(
      config().mid().value_or(""),
      base::bindWeak(weak,
                     [](ZunoBaseLiveViewController& room, const ZunoResultPtr& result) {
                       // On failure, or a non-zero code, startScoreKnown_ stays false and the end
                       // figures report no gain.
                       if (!result || result->mCode().value_or(-1) != 0)
                         return;
                       auto info = result->modelAs<ZunoLiveRoomInfo>();
                       // A reply without a model still counts as known, with start figures of 0.
                       room.startFans_ = info ? info->fansNum : 0;
                       room.startRcost_ = info ? integerOf(base::Value(info->rcost)) : 0;
                       room.startScoreKnown_ = true;
                     }),
      [](const ZunoErrorPtr&, const ZunoResultPtr&) {});
}

void ZunoBaseLiveViewController::recordAudience(const base::Value& count) {
  const std::string text = count.stringValue();
  const int64_t value = base::Value(text).intValue();
  // The comparison is `>=`, so an equal count replaces the kept text. Counts 5, 12, 12 leave the
  // peak at 12 with the text of the last one.
  if (!peakAudience_ || value >= *peakAudience_) {
    peakAudience_ = value;
    peakAudienceText_ = text;
  }
}

std::string ZunoBaseLiveViewController::currentLiveMaxAudience() const {
  // When no audience count ever came, the shown peak is "0" in the same unit format.
  if (!peakAudience_)
    return ZunoStringCommonMethod::unifiedUnitWithString("0");
  return ZunoStringCommonMethod::unifiedUnitWithString(peakAudienceText_);
}

void ZunoBaseLiveViewController::deliverEndFigures() {
  deliverEndFigures(delegate());
}

void ZunoBaseLiveViewController::deliverEndFigures(
    const std::shared_ptr<ZunoBaseLiveViewDelegate>& container) {
  // A container already gone gets nothing, and the figures stay in endFigures_.
  if (container)
    container->userLiveShowStopedWithData(endFigures_);
}

void ZunoBaseLiveViewController::showEndLivePanelDataView() {
  BASE_DCHECK_MAIN_THREAD();
  willDeliverEndFigures();
  // This is the first delivery: play time, peak audience and zero gains. requestEndScore later
  // delivers again with the gains.
  endFigures_ = ZunoEndFigures{livePlayTimeText(), currentLiveMaxAudience(), 0, 0};
  deliverEndFigures();
  requestEndScore();
}

void ZunoBaseLiveViewController::requestEndScore() {
  // Both paths hold the room and the container until the reply, so the final figures still
  // reach the prepare screen after the room has been dismissed and the container let go. The
  // request keeps its blocks until it is freed, possibly on its worker thread: the reply empties
  // the holder here on the main thread, so the views go with their last reference here.
  struct Holder {
    std::shared_ptr<ZunoBaseLiveViewController> room;
    std::shared_ptr<ZunoBaseLiveViewDelegate> container;
  };
  // Both callbacks share this holder. Whichever runs first empties it, so the other finds no room
  // and returns.
  auto held = std::make_shared<Holder>(Holder{
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this()), delegate()});
  ZunoLiveApi::getRoomInfo(
      config().mid().value_or(""),
      [held](const ZunoResultPtr& result) {
        Holder reply = std::move(*held);
        if (!reply.room || !result || result->mCode().value_or(-1) != 0)
          return;
        auto& room = *reply.room;
        auto info = result->modelAs<ZunoLiveRoomInfo>();
        const int64_t endFans = info ? info->fansNum : 0;
        const int64_t endRcost = info ? integerOf(base::Value(info->rcost)) : 0;
        // Without known start figures nothing can be said to be gained.
        const bool known = room.startScoreKnown_;
        // Gains need start figures. For example, start fans 100 and end fans 130 give 30, and a
        // drop gives 0.
        const int64_t fans = known ? endFigureGain(room.startFans_, endFans) : 0;
        const int64_t rcost = known ? endFigureGain(room.startRcost_, endRcost) : 0;
        room.endFigures_.fans = fans;
        room.endFigures_.rcost = rcost;
        room.deliverEndFigures(reply.container);
      },
      [held](const ZunoErrorPtr&, const ZunoResultPtr&) {
        Holder reply = std::move(*held);
        if (!reply.room)
          return;
        // When the request fails, the gains are set to zero and delivered again, so the container
        // still gets its final delivery.
        reply.room->endFigures_.fans = 0;
        reply.room->endFigures_.rcost = 0;
        reply.room->deliverEndFigures(reply.container);
      });
}

// ---- what both rooms do alike ---------------------------------------------------------------

std::string ZunoBaseLiveViewController::livePlayTimeText() const {
  // The play time is empty when the state bar was never built.
  auto bar = stateView();
  return bar ? bar->livePlayTime() : std::string();
}

bool ZunoBaseLiveViewController::barStateHas(int64_t tag) const {
  // The bar state belongs to ZunoLiveMoreOptionView as a whole, not to one bar instance.
  return ZunoLiveMoreOptionView::barStateHas(tag);
}

void ZunoBaseLiveViewController::installGiftViews(const gfx::Rect& strip,
                                                  const gfx::Rect& gifts,
                                                  const gfx::Rect& combos,
                                                  int64_t tableRows) {
  // receiveGift shows nothing until all three of these views exist.
  latiaoScrollView_ = ZunoAutoScrollVView::make(strip, 1);
  giftTableView_ = ZunoGiftTableView::make(gifts, tableRows);
  comboTableView_ = ZunoGiftTableView::make(combos, tableRows);
  view()->addSubview(latiaoScrollView_);
  view()->addSubview(giftTableView_);
  view()->addSubview(comboTableView_);
}

void ZunoBaseLiveViewController::LiveConnectionStatusChanged(uint64_t state) {
  BASE_DCHECK_MAIN_THREAD();
  const auto pushState = static_cast<media::LiveState>(state);
  // Start brings back beauty, mute, torch and lock. Error shows the push-lost tip after the bar
  // has been updated.
  if (pushState == media::LiveState::Start)
    restoreLiveState();
  if (auto bar = stateView())
    bar->updateConnectState(state);
  if (pushState == media::LiveState::Error)
    showPushLostTip();
}

void ZunoBaseLiveViewController::showPushLostTip() {
  BASE_DCHECK_MAIN_THREAD();
  // No tip shows after the end, or while one with the same tag is already up.
  if (hasEnded() || networkTipShown(kNetworkTipTag))
    return;
  std::weak_ptr<ZunoBaseLiveViewController> weak = selfAs<ZunoBaseLiveViewController>();
  auto alert =
      ZunoImageAlertView::make({"关闭直播", "继续直播"},
                               pushFailureText(liveCore()->lastPushFailure(),
                                               networkStatus_ == net::ReachabilityStatus::None),
                               "live_lose_power", kNetworkTipTag);
  // The option block ends the broadcast. The cancel block reconnects the push, unless the room
  // ended while the tip was up.
  alert->setAlertOptionBlock(base::bindWeak(
      weak, [](ZunoBaseLiveViewController& room, int64_t) { room.endFromAnchorOrNetwork(); }));
  alert->setAlertCancelBlock(base::bindWeak(weak, [](ZunoBaseLiveViewController& room, int64_t) {
    if (!room.hasEnded())
      room.liveCore()->connectPush();
  }));
  alert->showInView();
}

std::string ZunoBaseLiveViewController::pushFailureText(const media::PushFailureReport& failure,
                                                        bool networkDown) {
  using media::PushFailure;
  // A network that is down overrides whatever reason the kit gave.
  if (networkDown)
    return kNoNetworkText;
  static constexpr struct {
    PushFailure kind;
    const char* words;
    bool withCode;  // the ingest's own code says more than any words of ours
  } kTold[] = {
      {PushFailure::AddressRefused, "直播地址无效", false},
      {PushFailure::CannotConnect, "无法连接推流服务器", false},
      {PushFailure::Tls, "推流服务器的安全连接建立失败", false},
      {PushFailure::Handshake, "与推流服务器握手失败", false},
      {PushFailure::StreamRefused, "推流服务器拒绝了直播流", true},
      {PushFailure::UnusableChunkSize, "推流服务器的数据块大小不受支持", false},
      {PushFailure::UnreadableAnswer, "推流服务器的回应无法读取", false},
      {PushFailure::NoAnswer, "推流服务器没有及时回应", false},
      {PushFailure::ClosedEarly, "推流服务器在开播前断开了连接", false},
      {PushFailure::StreamEnded, "推流服务器结束了直播流", true},
      {PushFailure::ConnectionLost, "推流服务器断开了连接", false},
  };
  // This is a linear search. A failure kind not in the table gets the bare prefix below.
  for (const auto& told : kTold) {
    if (told.kind != failure.kind)
      continue;
    std::string text = std::string("推流失败：") + told.words;
    // The kit hands the code on as short printable ASCII.
    if (told.withCode && !failure.serverCode.empty())
      text += "（" + failure.serverCode + "）";
    return text;
  }
  return "推流失败";
}

void ZunoBaseLiveViewController::restoreLiveState() {
  if (hasEnded())
    return;
  // Beauty is applied later on the main queue with the core captured, and a level of 0 is skipped.
  base::DispatchQueue::main()->async([core = liveCore_] {
    const double level = ZunoLiveConfig::sharedConfig().beautyNum();
    if (level != 0)
      core->applyBeauty(level);
  });
  const base::Value state = config().barStateArray();
  // With no saved array of bar states, only beauty is restored.
  if (!state.isArray())
    return;
  for (const auto& item : state.arrayItems()) {
    switch (item.intValue()) {
      case kLockTag:
        // Locking is posted and checks the end again, since the room may have ended before it
        // runs.
        base::postWeak(
            *base::DispatchQueue::main(),
            std::weak_ptr<ZunoBaseLiveViewController>(selfAs<ZunoBaseLiveViewController>()),
            [](ZunoBaseLiveViewController& room) {
              if (!room.hasEnded())
                room.lockScreen();
            });
        break;
      case kMuteTag:
        liveCore()->setLiveMute(true);
        break;
      case kTorchTag:
        liveCore()->openTorch(true);
        break;
      // The front-camera tag and any other tag are not restored here.
      default:
        break;
    }
  }
}

void ZunoBaseLiveViewController::moreOptionAction(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  switch (button.tag()) {
    case kLockTag:
      lockScreen();
      break;
    case kMuteTag:
      // Mute is applied either way; the tip only explains why the microphone was silent.
      if (!config().hasMicPersion())
        ProgressHUD::showError(std::string(kMicDeniedText));
      // Mute follows the button's selected state.
      liveCore()->setLiveMute(button.isSelected());
      break;
    case kTorchTag:
      // The torch is refused on the front camera: a tip shows and the button is unselected again.
      if (barStateHas(kFrontCameraTag)) {
        ProgressHUD::showError(std::string(kFrontTorchText));
        button.setSelected(false);
      } else {
        liveCore()->openTorch(button.isSelected());
      }
      break;
    case kFrontCameraTag: {
      // The camera follows the button's selected state, and a notification tells the preview of
      // the flip.
      liveCore()->useCamera(button.isSelected());
      base::NotificationCenter::defaultCenter().post(ZunoLivePreviewCameraFlipNotification);
      // The torch button shows on only when the torch is in the bar state and the front camera is
      // not.
      const bool torchWanted = barStateHas(kTorchTag) && !barStateHas(kFrontCameraTag);
      if (auto fan = button.superview()) {
        if (auto torch = std::dynamic_pointer_cast<ui::Button>(fan->viewWithTag(kTorchTag)))
          torch->setSelected(torchWanted);
      }
      // The flip button is disabled until kCameraFlipDelay has passed.
      button.setEnabled(false);
      // The flip is throttled; going back to the back camera brings a wanted torch back on.
      auto flip = std::static_pointer_cast<ui::Button>(button.shared_from_this());
      std::weak_ptr<ZunoBaseLiveViewController> weak = selfAs<ZunoBaseLiveViewController>();
      base::DispatchQueue::main()->after(kCameraFlipDelay, [flip, weak, torchWanted] {
        flip->setEnabled(true);
        auto room = weak.lock();
        // The torch comes back only if the room still exists and has not been torn down.
        if (room && torchWanted && !room->hasTornDown())
          room->liveCore()->openTorch(true);
      });
      break;
    }
    default:
      break;
  }
}

void ZunoBaseLiveViewController::addNotifications() {
  auto& center = base::NotificationCenter::defaultCenter();
  // Assigning replaces an earlier token, so repeated calls keep a single reachability observer.
  reachabilityObserver_ = base::ObserverToken(
      center, center.addObserver(
                  this, ZunoLiveNetworkReachabilityDidChangeNotification, nullptr,
                  base::bindWeak(std::weak_ptr<ZunoBaseLiveViewController>(
                                     selfAs<ZunoBaseLiveViewController>()),
                                 [](ZunoBaseLiveViewController& room, const base::Notification& n) {
                                   room.checkLiveNetwork(reachabilityStatusOf(n.userInfo));
                                 }),
                  base::DispatchQueue::main()));
}

void ZunoBaseLiveViewController::removeNotifications() {
  reachabilityObserver_.reset();
}

void ZunoBaseLiveViewController::checkLiveNetwork(net::ReachabilityStatus status) {
  BASE_DCHECK_MAIN_THREAD();
  // The status is kept even after the end, because pushFailureText reads it to choose the
  // no-network text.
  networkStatus_ = status;
  // After the end the stream is gone: no reconnect and no tip may bring anything back.
  if (hasEnded())
    return;
  switch (status) {
    case net::ReachabilityStatus::None:
    // With no network, or on cellular, the push is cut and a tip is shown. On cellular the tip
    // offers to continue.
    case net::ReachabilityStatus::WWAN:
      liveCore_->disconnectPush();
      showNetWorkTipView(kNetworkTipTag, status);
      break;
    case net::ReachabilityStatus::WiFi: {
      const double delay = wifiReconnectDelay();
      // A delay of 0 or less reconnects at once.
      if (delay <= 0) {
        liveCore_->connectPush();
        break;
      }
      // The room may end while the reconnect waits: an ended room's stream stays released.
      base::DispatchQueue::main()->after(delay,
                                         base::bindWeak(std::weak_ptr<ZunoBaseLiveViewController>(
                                                            selfAs<ZunoBaseLiveViewController>()),
                                                        [](ZunoBaseLiveViewController& room) {
                                                          if (!room.hasEnded())
                                                            room.liveCore()->connectPush();
                                                        }));
      break;
    }
    case net::ReachabilityStatus::Undetermined:
      break;
  }
}

bool ZunoBaseLiveViewController::networkTipShown(int64_t tag) {
  // A tip whose "继续直播" was just pressed is still shrinking away while the new push runs; a
  // push refused at once fails before it has gone, and must be told all the same.
  auto window = ui::Application::shared().keyWindow();
  // Without a key window, no tip counts as shown.
  return window && ZunoImageAlertView::isShownIn(*window, tag);
}

void ZunoBaseLiveViewController::showNetWorkTipView(int64_t tag, net::ReachabilityStatus status) {
  if (networkTipShown(tag))
    return;
  std::weak_ptr<ZunoBaseLiveViewController> weak = selfAs<ZunoBaseLiveViewController>();
  auto end = base::bindWeak(
      weak, [](ZunoBaseLiveViewController& room, int64_t) { room.endFromAnchorOrNetwork(); });
  std::shared_ptr<ZunoImageAlertView> alert;
  // On cellular the tip has two buttons, ending or reconnecting. Otherwise it has one button,
  // whose cancel block ends the broadcast.
  if (status == net::ReachabilityStatus::WWAN) {
    alert =
        ZunoImageAlertView::make({"关闭直播", "继续直播"},
                                 ZunoPrepareDefaults::liveNetworkViaWWAN(), "live_lose_power", tag);
    alert->setAlertOptionBlock(end);
    alert->setAlertCancelBlock(base::bindWeak(weak, [](ZunoBaseLiveViewController& room, int64_t) {
      if (!room.hasEnded())
        room.liveCore()->connectPush();
    }));
  } else {
    alert = ZunoImageAlertView::make({"关闭直播"}, kNoNetworkText, "live_lose_power", tag);
    alert->setAlertCancelBlock(end);
  }
  alert->showInView();
}

void ZunoBaseLiveViewController::applicationWillEnterForeground() {
  if (hasEnded())
    return;
  std::weak_ptr<ZunoBaseLiveViewController> weak = selfAs<ZunoBaseLiveViewController>();
  ZunoLiveApi::getLiveRoomStatus(
      base::bindWeak(weak,
                     [](ZunoBaseLiveViewController& room, const ZunoResultPtr& result) {
                       // A reply that comes after the end is ignored.
                       if (!result || room.hasEnded())
                         return;
                       const auto status = ZunoLiveApi::liveRoomStatusOf(result);
                       // Live restores the stream's settings and Off ends the broadcast. Any other
                       // status leaves the room as it is.
                       if (status == ZunoLiveApi::RoomStatus::Live)
                         room.restoreLiveState();
                       else if (status == ZunoLiveApi::RoomStatus::Off)
                         room.endFromAnchorOrNetwork();
                     }),
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // A failure shows the error's message, or nothing when there is no error.
        ProgressHUD::showError(error ? error->mMsg() : std::nullopt);
      });
}

void ZunoBaseLiveViewController::eventWebLiveRoomCutOff(const std::string&) {
  // For a site cut-off, the end figures go out at once. The teardown and dismissal wait
  // kPreparingDelay, with the room held strongly until then.
  if (!claimEnd())
    return;
  ProgressHUD::show(std::string(kPreparingText));
  showEndLivePanelDataView();
  auto self = selfAs<ZunoBaseLiveViewController>();
  base::DispatchQueue::main()->after(kPreparingDelay, [self] {
    // The qualified call runs this class's teardown, not a subclass's override.
    self->ZunoBaseLiveViewController::disconnectLiveStream();
    self->stopStatusTimer();
    self->dismissRoom();
  });
}

void ZunoBaseLiveViewController::stopStatusTimer() {
  if (auto bar = stateView())
    bar->stopTimer();
}

void ZunoBaseLiveViewController::eventAfterLockingRoom(const std::string&) {
  if (!claimEnd())
    return;
  showEndLivePanelDataView();
  // For a locked room the stream is torn down at once. The tip's button then dismisses the room.
  ZunoBaseLiveViewController::disconnectLiveStream();
  stopStatusTimer();
  createTipsView(kLockTipType, ZunoPrepareDefaults::liveLockTip(), "live_illegal_tip");
}

void ZunoBaseLiveViewController::eventAfterCuttingOff(const std::string& msg) {
  if (!claimEnd())
    return;
  showEndLivePanelDataView();
  ZunoBaseLiveViewController::disconnectLiveStream();
  stopStatusTimer();
  createTipsView(kCutOffTipType, ZunoPrepareDefaults::liveCutDownTipWithReason(msg),
                 "live_cutOff_tip");
}

void ZunoBaseLiveViewController::createTipsView(int64_t type,
                                                const std::string& message,
                                                const std::string& image) {
  auto alert = ZunoImageAlertView::make({"关闭直播"}, message, image, type);
  auto self = selfAs<ZunoBaseLiveViewController>();
  // The alert holds the room strongly until its button is pressed.
  alert->setAlertCancelBlock([self](int64_t) { self->dismissRoom(); });
  alert->showInView();
}

void ZunoBaseLiveViewController::audienceDidChange(int64_t count) {
  const base::Value boxed(count);
  if (auto bar = stateView())
    bar->setWatchState(ZunoStringCommonMethod::unifiedUnitWithString(boxed.stringValue()) + "人");
  recordAudience(boxed);
}

void ZunoBaseLiveViewController::didReceiveGift(const ZunoGiftMessage& gift) {
  // A gift message that makes no model is dropped.
  if (auto model = ZunoGiftModel::initModelWithDic(gift.message))
    receiveGift(model, gift.sends);
}

void ZunoBaseLiveViewController::receiveGift(const std::shared_ptr<ZunoGiftModel>& gift,
                                             uint64_t sends) {
  if (!latiaoScrollView_ || !giftTableView_ || !comboTableView_)
    return;
  // The gift's route chooses the banner strip, the combo table or the gift table.
  switch (gift->route()) {
    case ZunoGiftRoute::Banner: {
      const auto width = ui::Screen::main().bounds().size.width;
      latiaoScrollView_->AppendScrollItemView(
          std::make_shared<ZunoGiftLatiaoView>(gfx::Rect{0, 0, width, kGiftStripHeight},
                                               ZunoGiftModel::text(gift->username),
                                               ZunoGiftModel::integer(gift->num)),
          sends);
      break;
    }
    case ZunoGiftRoute::ComboTable:
      comboTableView_->addGift(gift, sends);
      break;
    case ZunoGiftRoute::GiftTable:
      giftTableView_->addGift(gift, sends);
      break;
  }
}

void ZunoBaseLiveViewController::stopPushLiveStream() {
  showAndDismissLiveStopView();
}

void ZunoBaseLiveViewController::showAndDismissLiveStopView() {
  // Only one stop alert shows at a time, and none after the end.
  if (hasEnded() || networkTipShown(kStopAlertType))
    return;
  std::weak_ptr<ZunoBaseLiveViewController> weak = selfAs<ZunoBaseLiveViewController>();
  auto alert =
      ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "live_stop_tip", kStopAlertType);
  alert->setAlertOptionBlock(base::bindWeak(weak, [](ZunoBaseLiveViewController& room, int64_t) {
    room.endFromAnchorOrNetwork();
    // The anchor confirmed a close of the app: it ends now that the broadcast has (or the
    // network had ended it meanwhile).
    if (auto close = std::exchange(room.closeAfterEnd_, nullptr))
      base::DispatchQueue::main()->async(std::move(close));
  }));
  // Continuing drops a held close request, so the app does not close later.
  alert->setAlertCancelBlock(base::bindWeak(
      weak, [](ZunoBaseLiveViewController& room, int64_t) { room.closeAfterEnd_ = nullptr; }));
  alert->showInView();
}

bool ZunoBaseLiveViewController::holdCloseRequest(std::function<void()> close) {
  BASE_DCHECK_MAIN_THREAD();
  // Only a live broadcast holds a close request. In any other phase the caller goes ahead and
  // closes.
  if (state_->phase() != ZunoBroadcastState::Phase::Live)
    return false;
  closeAfterEnd_ = std::move(close);
  showAndDismissLiveStopView();
  return true;
}

void ZunoBaseLiveViewController::endFromAnchorOrNetwork() {
  // The first claim sends the first end figures, then tears down. The room stays on screen.
  if (!claimEnd())
    return;
  showEndLivePanelDataView();
  disconnectLiveStream();
}

void ZunoBaseLiveViewController::closeAfterDelay() {
  BASE_DCHECK_MAIN_THREAD();
  // After teardown nothing is scheduled. Otherwise the closing HUD shows, and after kStopDelay the
  // room tears down, removes its bar and dismisses.
  if (hasTornDown())
    return;
  ProgressHUD::show(std::string(kClosingText));
  auto self = selfAs<ZunoBaseLiveViewController>();
  base::DispatchQueue::main()->after(kStopDelay, [self] {
    self->ZunoBaseLiveViewController::disconnectLiveStream();
    if (auto bar = self->stateView()) {
      bar->stopTimer();
      bar->removeFromSuperview();
    }
    self->dismissRoom();
  });
}

void ZunoBaseLiveViewController::dismissRoom() {
  // Dismissal happens once. A set dismissHandler_ replaces presenting dismissal, and the HUD goes
  // at once in that case.
  if (state_->isDismissed())
    return;
  state_->moveTo(ZunoBroadcastState::Phase::Dismissed);
  if (dismissHandler_) {
    dismissHandler_();
    ProgressHUD::dismiss();
    return;
  }
  // The closing HUD goes once the room has gone.
  dismissViewController(true, [] { ProgressHUD::dismiss(); });
}

// ---- the controls both rooms build alike ------------------------------------------------------

void ZunoBaseLiveViewController::createCloseLiveBtn() {
  // The close button opens the stop alert rather than closing straight away.
  auto close = ui::Button::make();
  close->setImage(ZunoLiveRoomKit::image("live_streamClose"));
  close->addTarget(this,
                   base::bindWeak(std::weak_ptr<ZunoBaseLiveViewController>(
                                      selfAs<ZunoBaseLiveViewController>()),
                                  [](ZunoBaseLiveViewController& room, ui::Control&, uint32_t) {
                                    room.stopPushLiveStream();
                                  }),
                   ui::ControlEventTouchUpInside);
  view()->addSubview(close);
  closeLiveBtn_ = close;
}

void ZunoBaseLiveViewController::createLiveStateView() {
  auto bar = ZunoLiveStateView::make();
  bar->setCornerRadius(11.5);
  bar->setClipsToBounds(true);
  // The bar passes touches through to the views beneath.
  bar->setUserInteractionEnabled(false);
  bar->setBackgroundColor(gfx::Color::rgb(0, 0, 0, 0.3));
  view()->addSubview(bar);
  stateView_ = bar;
}

void ZunoBaseLiveViewController::createLockBtn() {
  screenLockBtn_ = ui::Button::make();
  screenLockBtn_->setBackgroundImage(ZunoLiveRoomKit::image("live_lock"));
  // The lock button stays hidden except while flashLockButton shows it.
  screenLockBtn_->setHidden(true);
  screenLockBtn_->addTarget(
      this,
      base::bindWeak(
          std::weak_ptr<ZunoBaseLiveViewController>(selfAs<ZunoBaseLiveViewController>()),
          [](ZunoBaseLiveViewController& room, ui::Control&, uint32_t) { room.unlockScreen(); }),
      ui::ControlEventTouchUpInside);
  view()->addSubview(screenLockBtn_);
}

void ZunoBaseLiveViewController::setTopControlsHidden(bool hidden) {
  if (auto bar = stateView())
    bar->setHidden(hidden);
  if (auto close = closeLiveBtn())
    close->setHidden(hidden);
}

void ZunoBaseLiveViewController::flashLockButton() {
  auto lock = screenLockBtn_;
  if (!lock)
    return;
  lock->setHidden(false);
  lock->setAlpha(1);
  // The button fades out over 1 s, then hides with its alpha reset, ready for the next flash.
  ui::View::animate(
      1.0, [lock] { lock->setAlpha(0); },
      [lock](bool) {
        lock->setHidden(true);
        lock->setAlpha(1);
      });
}

void ZunoBaseLiveViewController::installTabVC(std::function<void()> showing,
                                              std::function<void()> hiding) {
  tabVC_ = ZunoLiveTabViewController::make();
  tabVC_->setIsVertical(config().isLiveVertical(), liveItem());
  tabVC_->setShowingTabAction(std::move(showing), std::move(hiding));
  // The child is added, its view filled into the room, then told it has moved to its parent, in
  // that order.
  addChildViewController(tabVC_);
  tabVC_->view()->setFrame(view()->bounds());
  tabVC_->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
  view()->addSubview(tabVC_->view());
  tabVC_->didMoveToParentViewController(this);
}
