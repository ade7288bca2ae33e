/*
 * Implements the broadcasting rooms' shared base: viewDidLoad starts the stream through
 * ZunoLiveCore and installs the tap recogniser and the focus box; addBaseNotifications registers
 * life-cycle, route-change and call handlers whose tokens removeBaseNotifications drops;
 * disconnnectLiveStream tears down once behind tornDown_ and ended_. End figures come in two
 * deliveries: showEndLivePanelDataView sends time and peak viewers with zero fans and rcost, then
 * requestEndScore compares a fresh room-info reply with the start figures from requestStartScore
 * and sends again. Handlers hold the room weakly, except the end-score replies, which keep it
 * alive until the answer.
 */
#include "iPhone/Live/Room/ZunoBaseLiveViewController.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "iPhone/Live/Room/ZunoStringCommonMethod.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "service/ZunoLiveApi.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "service/ZunoReportManager.h"
#include "uikit/ProgressHUD.h"

namespace {

constexpr gfx::Color kFocusColor = gfx::Color::rgb(35, 174, 230);

// Every setting read here comes from the shared live config at call time: the RTMP URL, scene
// type, orientation, room id and mid.
ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

}  // namespace

ZunoBaseLiveViewController::ZunoBaseLiveViewController() = default;

ZunoBaseLiveViewController::~ZunoBaseLiveViewController() {
  // Drops the observers and the call centre for a room whose container did not call
  // removeBaseNotifications.
  removeBaseNotifications();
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
  ZunoRoomControllerBase::viewDidLoad();
  // The stream starts before the topic settings are cleared and before the focus box exists;
  // createFocusBox places the box above the core's view, so the core must already be there.
  initLiveStream();
  config().setCurrentLiveTopic(std::string());
  config().setCurrentTopicArray(base::Value());
  // shared_from_this needs the room to be owned by a shared_ptr before its view loads; the
  // recogniser holds it only weakly.
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  tap_ = std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(std::weak_ptr<ZunoBaseLiveViewController>(self),
                     [](ZunoBaseLiveViewController& room, ui::GestureRecognizer& recognizer) {
                       room.singleTapView(recognizer);
                     }));
  // The room is its own recogniser delegate, so gestureRecognizerShouldReceiveTouch decides which
  // taps become focus taps.
  tap_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
  view()->addGestureRecognizer(tap_);
  createFocusBox();
}

void ZunoBaseLiveViewController::initLiveStream() {
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  // The core is made once per room; a second call reuses it and calls initLiveWith and startLive
  // again.
  if (!liveCore_)
    liveCore_ = ZunoLiveCore::initCoreWithPlayerDelegate(
        std::weak_ptr<ZunoPlayerDelegate>(self), std::weak_ptr<LIVEVCSessionDelegate>(self));
  // With no RTMP URL in the config an empty URL is passed.
  const std::string url = config().rtmpUrl().value_or("");
  auto picture = liveCore_->view();
  picture->setFrame(view()->bounds());
  picture->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // Index 0 puts the picture behind every other subview, and the autoresizing mask keeps it
  // filling the view.
  view()->insertSubview(picture, 0);
  picture->layoutIfNeeded();
  startedVideoSize_ = liveVideoSize();
  liveCore_->initLiveWith(url, startedVideoSize_, static_cast<uint64_t>(liveBitRate()), 30);
  liveCore_->startLive();
}

gfx::Size ZunoBaseLiveViewController::liveVideoSize(uint64_t clearType, bool vertical) {
  // Example: scene type 201 gives 720 x 1280 vertical or 1280 x 720 landscape; any other type
  // gives 480 x 860 or 860 x 480.
  const gfx::Size portrait = clearType == 201 ? gfx::Size{720, 1280} : gfx::Size{480, 860};
  return vertical ? portrait : gfx::Size{portrait.height, portrait.width};
}

int64_t ZunoBaseLiveViewController::liveBitRate(uint64_t clearType) {
  // The bit rate follows the same split: 1200 for scene type 201, 600 for any other.
  return clearType == 201 ? 1200 : 600;
}

gfx::Size ZunoBaseLiveViewController::liveVideoSize() const {
  return liveVideoSize(config().clearType(), config().isLiveVertical());
}

int64_t ZunoBaseLiveViewController::liveBitRate() const {
  return liveBitRate(config().clearType());
}

// ---- application, calls, routes --------------------------------------------------------------

void ZunoBaseLiveViewController::addBaseNotifications() {
  BASE_DCHECK_MAIN_THREAD();
  // Removing first makes a second call replace the registrations instead of doubling them.
  removeBaseNotifications();
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  std::weak_ptr<ZunoBaseLiveViewController> weak = self;
  auto& center = base::NotificationCenter::defaultCenter();
  // Each handler is bound weakly, so a notification after the room is gone is dropped, and it is
  // delivered on the main queue; the tokens go into baseObservers_ so removeBaseNotifications can
  // drop them together.
  auto add = [&](const char* name, const void* object,
                 void (*handler)(ZunoBaseLiveViewController&, const base::Notification&)) {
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
  // A fresh call centre per registration; its events are posted to the main queue and dropped
  // there if the room is gone.
  callCenter_ = std::make_unique<media::CallCenter>();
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
  // Only incoming calls act; every other call state is ignored.
  if (state != media::CallState::Incoming)
    return;
  // An incoming call is handled as if the application went to the background.
  didEnterBackgroundNotification();
  // One check when the application is active again, however many calls came in.
  auto& center = base::NotificationCenter::defaultCenter();
  std::weak_ptr<ZunoBaseLiveViewController> weak =
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  becomeActiveObserver_ = base::ObserverToken(
      center, center.addObserver(this, ui::kApplicationDidBecomeActiveNotification, nullptr,
                                 base::bindWeak(weak,
                                                [](ZunoBaseLiveViewController& room,
                                                   const base::Notification&) {
                                                  room.applicationDidRecieveCall();
                                                }),
                                 base::DispatchQueue::main()));
}

void ZunoBaseLiveViewController::applicationDidRecieveCall() {
  applicationWillEnterForeground();
  // Resetting the token after the foreground hook makes the active-notification handler one-shot;
  // the next incoming call registers it again.
  becomeActiveObserver_.reset();
}

void ZunoBaseLiveViewController::applicationWillTerminate() {
  // Termination only sends the server close; it neither releases the core nor sets the end latch.
  closeLiveRoom();
}

void ZunoBaseLiveViewController::outputDeviceChanged(const base::Value& userInfo) {
  BASE_DCHECK_MAIN_THREAD();
  const int64_t reason = userInfo[media::AudioSession::kRouteChangeReasonKey].intValue();
  // The tip shows only for a route change whose reason value is 1 while the shared music player is
  // playing.
  if (reason == 1 && ZunoMusicPlayer::sharedMusicManager().isPlaying())
    ProgressHUD::showError(std::string(kHeadphoneTip));
}

// ---- teardown -------------------------------------------------------------------------------

bool ZunoBaseLiveViewController::claimEnd() {
  if (ended_)
    return false;
  ended_ = true;
  return true;
}

void ZunoBaseLiveViewController::disconnnectLiveStream() {
  BASE_DCHECK_MAIN_THREAD();
  // tornDown_ makes a second call return at once; ended_ is set too, so later end paths that ask
  // claimEnd stand down.
  if (tornDown_)
    return;
  tornDown_ = true;
  ended_ = true;
  // Order: close the room on the server, release the live and then the core, pause and release the
  // music player, then report.
  closeLiveRoom();
  if (liveCore_) {
    liveCore_->releaseLive();
    liveCore_->releaseCore();
  }
  auto& music = ZunoMusicPlayer::sharedMusicManager();
  if (music.isPlaying())
    music.pause();
  music.releaseMusicPlayer();
  // The wall time is written as a decimal integer; 32 bytes hold any int64 with its sign and
  // terminator.
  char now[32];
  std::snprintf(now, sizeof now, "%" PRId64,
                static_cast<int64_t>(base::Clock::current().wallTime()));
  // The report carries the room id, empty when unset, and the time of the teardown under the key
  // "starttime".
  ZunoReportManager::sendCustomReportWithEid(
      std::string("castnova_end_push"),
      base::Value::dictionary({{"roomid", config().liveRoomId().value_or("")}, {"starttime", now}}),
      false);
}

void ZunoBaseLiveViewController::closeLiveRoom() {
  // The room is closed by this request with second argument 0; orientation is sent as 1 for
  // vertical and 2 otherwise, and both replies are ignored.
  ZunoLiveApi::getRtmpUrl(config().liveRoomId().value_or(""), 0,
                          config().isLiveVertical() ? 1 : 2, [](const ZunoResultPtr&) {},
                          [](const ZunoErrorPtr&, const ZunoResultPtr&) {});
}

// ---- focus ----------------------------------------------------------------------------------

void ZunoBaseLiveViewController::createFocusBox() {
  focusBox_ = ui::View::make({0, 0, kFocusBoxSize, kFocusBoxSize});
  focusBox_->setBackgroundColor(gfx::Color::clearColor());
  focusBox_->setBorderWidth(5);
  focusBox_->setBorderColor(kFocusColor);
  // The box starts hidden and ignores touches, so it never takes the taps that move it.
  focusBox_->setHidden(true);
  focusBox_->setUserInteractionEnabled(false);
  // Placed just above the picture, so it shows over the video but under the room's later views.
  view()->insertSubviewAbove(focusBox_, liveCore_ ? liveCore_->view().get() : nullptr);
}

void ZunoBaseLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  // The tap point is in the room view's coordinates; the same point goes to the focus call and to
  // the box's centre.
  const gfx::Point point = recognizer.locationInView(view().get());
  ZunoLiveVideoCore::sharedinstance()->focuxAtPoint(point);
  runBoxAnimationOnView(focusBox_, point);
}

void ZunoBaseLiveViewController::runBoxAnimationOnView(const std::shared_ptr<ui::View>& box,
                                                       gfx::Point point) {
  if (!box)
    return;
  // Example: the box is centred on the tap, shrinks to half size over 0.2 s, stays 0.5 s, then is
  // hidden and its transform reset so the next tap starts at full size.
  box->setCenter(point);
  box->setHidden(false);
  ui::View::animate(
      0.2, 0, ui::AnimationOptions{},
      [box] { box->setTransform(gfx::AffineTransform::scale(0.5, 0.5)); },
      [box](bool) {
        // The blocks capture the box strongly, so it lives until the delayed hide has run.
        base::DispatchQueue::main()->after(0.5, [box] {
          box->setHidden(true);
          box->setTransform(gfx::AffineTransform::identity());
        });
      });
}

bool ZunoBaseLiveViewController::touchFilterAccepts(const std::string& className) {
  // Our platform's names for the phone's content view, label, search bar, image view, button
  // and slider, plus the room's own input bar; exact names, so subclasses are not filtered.
  static const char* kFiltered[] = {"TableViewCellContentView", "Label",  "ZunoLiveSearchBarView",
                                    "SearchBar",                "ImageView", "Button",
                                    "Slider"};
  return std::none_of(std::begin(kFiltered), std::end(kFiltered),
                      [&](const char* name) { return className == name; });
}

bool ZunoBaseLiveViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                     const ui::Touch& touch) {
  auto touched = touch.view();
  // A touch without a view is accepted; otherwise the touched view's exact class name decides, so
  // taps on the listed controls never move the focus.
  return !touched || touchFilterAccepts(touched->className());
}

// ---- the comment server -------------------------------------------------------------------

std::string ZunoBaseLiveViewController::danmakuServerPath() {
  // Each answer falls back when the item or field is missing: an empty path, a null Value for the
  // port, room id 0.
  return liveItem_ && liveItem_->cmt ? *liveItem_->cmt : std::string();
}

base::Value ZunoBaseLiveViewController::danmakuServerPort() {
  return liveItem_ && liveItem_->cmtPort ? base::Value(*liveItem_->cmtPort) : base::Value();
}

int64_t ZunoBaseLiveViewController::roomLiveID() {
  return liveItem_ && liveItem_->room_id ? base::Value(*liveItem_->room_id).intValue() : 0;
}

// ---- end figures ----------------------------------------------------------------------------

int64_t ZunoBaseLiveViewController::integerOf(const base::Value& value) {
  // The value is turned into text and parsed back, so the number 42 and the text "42" both give
  // 42.
  return base::Value(value.stringValue()).intValue();
}

void ZunoBaseLiveViewController::requestStartScore() {
  std::weak_ptr<ZunoBaseLiveViewController> weak =
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  // Reads the room info by mid; a missing reply or a non-zero code leaves the start figures
  // unknown, and the end figures then report no gain.
  ZunoLiveApi::getRoomInfo(
      config().mid().value_or(""),
      base::bindWeak(weak,
                     [](ZunoBaseLiveViewController& room, const ZunoResultPtr& result) {
                       if (!result || result->mCode().value_or(-1) != 0)
                         return;
                       auto info = result->modelAs<ZunoLiveRoomInfo>();
                       // A reply without a model counts as 0 fans and 0 rcost but still marks the
                       // start as known.
                       room.startFans_ = info ? info->fansNum : 0;
                       room.startRcost_ = info ? integerOf(base::Value(info->rcost)) : 0;
                       room.startScoreKnown_ = true;
                     }),
      [](const ZunoErrorPtr&, const ZunoResultPtr&) {});
}

void ZunoBaseLiveViewController::recordAudience(const base::Value& count) {
  const std::string text = count.stringValue();
  const int64_t value = base::Value(text).intValue();
  // Ties replace too, so the kept text is the latest of equal peaks; counts 12, 30, 25 leave 30
  // with the text "30".
  if (!peakAudience_ || value >= *peakAudience_) {
    peakAudience_ = value;
    peakAudienceText_ = text;
  }
}

std::string ZunoBaseLiveViewController::currentLiveMaxAudience() const {
  // Before any count the answer is the unified text of "0".
  if (!peakAudience_)
    return ZunoStringCommonMethod::unifiedUnitWithString("0");
  return ZunoStringCommonMethod::unifiedUnitWithString(peakAudienceText_);
}

void ZunoBaseLiveViewController::deliverEndFigures() {
  // With the delegate gone the figures are not delivered; endLiveDict_ keeps them for the later
  // delivery.
  if (auto container = delegate())
    container->userLiveShowStopedWithData(endLiveDict_);
}

void ZunoBaseLiveViewController::showEndLivePanelDataView() {
  BASE_DCHECK_MAIN_THREAD();
  // The hook runs before the figures are set; the first delivery then carries zero fans and rcost,
  // so the container can show the panel at once.
  willDeliverEndFigures();
  endLiveDict_.set("time", livePlayTimeText());
  endLiveDict_.set("viewer", currentLiveMaxAudience());
  endLiveDict_.set("fans", base::Value(int64_t{0}));
  endLiveDict_.set("rcost", base::Value(int64_t{0}));
  deliverEndFigures();
  requestEndScore();
}

void ZunoBaseLiveViewController::requestEndScore() {
  // Both paths hold the room until the reply, so the final figures still reach the container
  // after the room has been dismissed.
  auto self = std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this());
  ZunoLiveApi::getRoomInfo(
      config().mid().value_or(""),
      [self](const ZunoResultPtr& result) {
        // A missing reply or a non-zero code returns without a second delivery, so the container
        // keeps the zero figures of the first.
        if (!result || result->mCode().value_or(-1) != 0)
          return;
        auto info = result->modelAs<ZunoLiveRoomInfo>();
        const int64_t endFans = info ? info->fansNum : 0;
        const int64_t endRcost = info ? integerOf(base::Value(info->rcost)) : 0;
        // Without known start figures nothing can be said to be gained.
        const bool known = self->startScoreKnown_;
        // Example: start 100 fans and 5000 rcost, end 112 and 4800, gives fans 12 and rcost 0,
        // since a loss is held at 0.
        const int64_t fans = known ? std::max<int64_t>(0, endFans - self->startFans_) : 0;
        const int64_t rcost = known ? std::max<int64_t>(0, endRcost - self->startRcost_) : 0;
        self->endLiveDict_.set("fans", base::Value(fans));
        self->endLiveDict_.set("rcost", base::Value(rcost));
        self->deliverEndFigures();
      },
      [self](const ZunoErrorPtr&, const ZunoResultPtr&) {
        // A request error sends the zero figures again, so the container gets a second delivery on
        // failure too.
        self->endLiveDict_.set("fans", base::Value(int64_t{0}));
        self->endLiveDict_.set("rcost", base::Value(int64_t{0}));
        self->deliverEndFigures();
      });
}
