#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "broadcast/ZunoLiveVideoCore.h"
#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "danmaku/ZunoDanmakuLabel.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "model/ZunoLiveConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/host/Compositor.h"
#include "platform/host/SoftwareTarget.h"
#include "platform/media/MusicLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "room/ZunoVLiveViewController.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/RoomLiveness.h"
#include "site-sim/SiteSim.h"
#include "tests/platform/media/HostileRtmpServer.h"
#include "tests/room/RoomFixture.h"
#include "tests/room/RoomTestEnvironment.h"
#include "tests/room/RoomTestSite.h"
#include "tests/room/SliderNotches.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoImageAlertView.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::SiteState;

// The portrait room, recording the push states it hears.
class RecordingRoom : public ZunoVLiveViewController {
 public:
  void LiveConnectionStatusChanged(uint64_t state) override {
    states.push_back(state);
    ZunoVLiveViewController::LiveConnectionStatusChanged(state);
  }
  std::vector<uint64_t> states;
};

class PortraitRoomTest : public RoomFixture<RecordingRoom> {
 public:
  void SetUp() override {
    setUpRoom(true);
    // The topic tip and the tab panel's gesture hint belong to the first broadcast only; the
    // tests that want them ask for them.
    ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);
    ZunoLiveConfig::sharedConfig().setFirstVerticalLive(false);
  }
  void TearDown() override { tearDownRoom(); }
  void open(bool waitForStart = true) { embed(std::make_shared<RecordingRoom>(), waitForStart); }
  // Opens the room pushing to a hostile ingest made from `options` (kept in `ingest`), or to
  // `url` without one.
  void openPushingTo(const std::optional<testsupport::HostileRtmpServer::Options>& options,
                     const std::string& url,
                     std::unique_ptr<testsupport::HostileRtmpServer>& ingest) {
    std::string address = url;
    if (options) {
      ingest = std::make_unique<testsupport::HostileRtmpServer>(*options);
      ASSERT_TRUE(ingest->ok());
      address = ingest->url("key");
    }
    ZunoLiveConfig::sharedConfig().setRtmpUrl(address);
    log_->deliveries.clear();
    open();
  }
  void tap(gfx::Point point) {
    window_->sendTouch(ui::TouchPhase::Began, point);
    window_->sendTouch(ui::TouchPhase::Ended, point);
    clock_.advance(0);
  }
  void tapTool(int64_t tag) {
    room_->vertBarView()->button(tag)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    clock_.advance(0);
  }
  bool controlsShown() {
    auto bar = room_->vertBarView();
    return bar && !bar->isHidden() && bar->alpha() > 0;
  }
};

TEST_F(PortraitRoomTest, ControlsSitWhereTheAnchorExpectsThem) {
  open();
  auto size = window_->bounds().size;
  auto close = room_->closeLiveBtn();
  ASSERT_TRUE(close && close->image());
  const gfx::Size closeSize = close->image()->size();
  struct Case {
    const char* name;
    gfx::Rect actual;
    gfx::Rect expected;
  };
  const Case cases[] = {
      {"close button", close->frame(), {0, 20, closeSize.width, closeSize.height}},
      {"status bar",
       room_->stateView()->frame(),
       {45, 20 + closeSize.height / 2 - 11.5, size.width - 90, 23}},
      {"tool bar", room_->vertBarView()->frame(), {0, size.height - 56, size.width, 56}},
      {"comment overlay",
       room_->liveCore()->danmakuView()->frame(),
       {0, 0, size.width, size.height - 84}},
      {"gift strip", room_->latiaoScrollView()->frame(), {0, size.height - 84, size.width, 28}},
      {"gift rows", room_->giftTableView()->frame(), {0, size.height - 384, size.width, 400}},
      {"combo rows", room_->comboTableView()->frame(), {0, size.height - 684, size.width, 400}},
      {"lock button",
       room_->screenLockBtn()->frame(),
       {size.width / 2 - 46, size.height / 2 - 46, 92, 92}},
      {"panel catcher", room_->closeDanmuSettingBtn()->frame(), window_->bounds()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.actual, c.expected) << c.name;
  // Stacking: the close button, the tool bar and the lock button lie above the panels' catcher.
  const auto& order = room_->view()->subviews();
  auto index = [&](const ui::View* view) {
    return std::find_if(order.begin(), order.end(),
                        [&](const auto& v) { return v.get() == view; }) -
           order.begin();
  };
  const auto catcher = index(room_->closeDanmuSettingBtn().get());
  EXPECT_GT(index(close.get()), catcher);
  EXPECT_GT(index(room_->vertBarView().get()), catcher);
  EXPECT_GT(index(room_->screenLockBtn().get()), catcher);
  EXPECT_LT(catcher, index(room_->danmuSettingView().get()));
  EXPECT_TRUE(room_->closeDanmuSettingBtn()->isHidden());
  EXPECT_EQ(room_->startedVideoSize(), (gfx::Size{480, 860}));
}

TEST_F(PortraitRoomTest, TheTopicTipShowsOnceAndGoesWithTheFirstTopicTap) {
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  open();
  auto tip = room_->optionGuideView();
  ASSERT_TRUE(tip);
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().isFirstTopic());
  const auto bar = room_->vertBarView()->frame();
  EXPECT_DOUBLE_EQ(tip->frame().maxY(), bar.y() - 5);
  EXPECT_DOUBLE_EQ(tip->center().x, bar.width() / 12 + 15);
  tapTool(ZunoLiveToolBarView::kTopicTag);
  EXPECT_FALSE(room_->optionGuideView());
  EXPECT_FALSE(tip->superview());
  EXPECT_TRUE(room_->topicView());
}

// Escape at a desktop closes whichever panel of the room is open, as a tap beside it does, and
// the room's bars come back; with no panel open it is the room's no more.
TEST_F(PortraitRoomTest, EscapeClosesTheOpenPanel) {
  open();
  struct Case {
    const char* name;
    int64_t tool;
    std::function<bool(PortraitRoomTest&)> open;
  };
  const Case cases[] = {
      {"beauty", ZunoLiveToolBarView::kBeautyTag,
       [](PortraitRoomTest& t) { return !t.room_->closeDanmuSettingBtn()->isHidden(); }},
      {"comment display", ZunoLiveToolBarView::kDanmuTag,
       [](PortraitRoomTest& t) { return !t.room_->closeDanmuSettingBtn()->isHidden(); }},
      {"shield keywords", ZunoLiveToolBarView::kKeywordTag,
       [](PortraitRoomTest& t) { return t.room_->keywordView() != nullptr; }},
      {"topics", ZunoLiveToolBarView::kTopicTag,
       [](PortraitRoomTest& t) { return t.room_->topicView() != nullptr; }},
      {"music", ZunoLiveToolBarView::kMusicTag,
       [](PortraitRoomTest& t) { return t.room_->musicPlayer()->superview() != nullptr; }},
      {"option fan", ZunoLiveToolBarView::kMoreTag,
       [](PortraitRoomTest& t) { return t.room_->moreView() != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tapTool(c.tool);
    clock_.advance(0.5);
    ASSERT_TRUE(c.open(*this));
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock_.advance(0.5);
    EXPECT_FALSE(c.open(*this));
    EXPECT_TRUE(controlsShown());
    EXPECT_FALSE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  }
  // The slide-in tab panel, which no tool opens, closes the same way.
  room_->tabVC()->showActivityView();
  clock_.advance(0.5);
  ASSERT_TRUE(room_->tabVC()->isShowActivity());
  EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  clock_.advance(0.5);
  EXPECT_FALSE(room_->tabVC()->isShowActivity());
  EXPECT_FALSE(window_->sendKeyCommand(ui::KeyCommand::Escape));
}

// Every notch of the mouse wheel over a slider of the room's setting panels shows, as the anchor
// at a desktop expects: the beauty slider moves a whole step a notch (its panel snaps to steps),
// the comment sliders a fraction that moves the thumb; what moved is applied and shown at once.
TEST_F(PortraitRoomTest, EveryWheelNotchMovesASliderOfTheSettingPanelsVisibly) {
  ZunoLiveConfig::sharedConfig().setBeautyNum(0);
  open();
  const slidernotches::PanelSlider sliders[] = {
      {"beauty", ZunoLiveToolBarView::kBeautyTag, 1,
       [&] { return room_->beautySettingView()->beautySlider(); },
       [&] { return room_->beautySettingView()->beautyLevelLabel()->text(); }},
      {"comment size", ZunoLiveToolBarView::kDanmuTag, 0,
       [&] { return room_->danmuSettingView()->danmuSizeSlider(); },
       [&] { return room_->danmuSettingView()->danmuSizeLabel()->text(); }},
      {"comment opacity", ZunoLiveToolBarView::kDanmuTag, 0,
       [&] { return room_->danmuSettingView()->danmuAlphaSlider(); },
       [&] { return room_->danmuSettingView()->danmuAlphaLabel()->text(); }},
      {"comment speed", ZunoLiveToolBarView::kDanmuTag, 0,
       [&] { return room_->danmuSettingView()->danmuSpeedSlider(); },
       [&] { return room_->danmuSettingView()->danmuSpeedLabel()->text(); }},
  };
  for (const auto& c : sliders) {
    SCOPED_TRACE(c.name);
    tapTool(c.tool);
    clock_.advance(1.5);
    slidernotches::expectEveryNotchShows(*window_, c.slider(), c.step, c.shown);
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock_.advance(1.5);
  }
  // The beauty steps went to the broadcast's settings: up and back down leaves it off.
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().beautyNum(), 0.0);
}

// The app's window asked to close while on the air: the room asks the anchor with its stop alert
// (one however often asked). Staying on the air keeps the app; "断开直播" ends the broadcast and
// only then closes the app; a later ✕ of the room's own is no close of the app. Once the room
// has ended, a close is the app's own.
TEST_F(PortraitRoomTest, AWindowCloseOnTheAirAsksTheAnchorAndClosesOnlyAfterTheEnd) {
  auto stopAlert = [&]() -> std::shared_ptr<ZunoImageAlertView> {
    std::shared_ptr<ZunoImageAlertView> found;
    for (const auto& view : window_->subviews()) {
      auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(view);
      if (alert && alert->tag() == ZunoBaseLiveViewController::kStopAlertType &&
          !alert->isLeaving()) {
        EXPECT_FALSE(found) << "a second stop alert";
        found = alert;
      }
    }
    return found;
  };
  struct Case {
    const char* name;
    std::function<void(PortraitRoomTest&, ZunoImageAlertView&)> answer;
    bool ended;
    int closes;
  };
  const Case cases[] = {
      {"Escape stays on the air",
       [](PortraitRoomTest& t, ZunoImageAlertView&) {
         t.window_->sendKeyCommand(ui::KeyCommand::Escape);
       },
       false, 0},
      {"继续直播, then the room's own ✕ and 断开直播",
       [&](PortraitRoomTest& t, ZunoImageAlertView& alert) {
         alert.closeLiveClick();
         t.clock_.advance(1);
         t.room_->stopPushLiveStream();
         t.clock_.advance(0.5);
         auto second = stopAlert();
         ASSERT_TRUE(second);
         second->optionClick();
       },
       true, 0},
      {"断开直播 ends the broadcast, then the app",
       [](PortraitRoomTest&, ZunoImageAlertView& alert) { alert.optionClick(); }, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->deliveries.clear();
    open();
    int closes = 0;
    bool endedAtClose = false;
    auto close = [&] {
      ++closes;
      endedAtClose = room_->hasEnded();
    };
    EXPECT_TRUE(room_->holdCloseRequest(close));
    EXPECT_TRUE(room_->holdCloseRequest(close));
    clock_.advance(0.5);
    auto alert = stopAlert();
    ASSERT_TRUE(alert);
    c.answer(*this, *alert);
    clock_.advance(0);
    EXPECT_EQ(room_->hasEnded(), c.ended);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(endedAtClose, c.closes > 0) << "the app closes only after the end";
    clock_.advance(1);
    EXPECT_FALSE(stopAlert());
    if (c.ended) {
      // Ended: a close request is not the room's any more.
      EXPECT_FALSE(room_->holdCloseRequest(close));
      ASSERT_TRUE(waitForDeliveries(2));
    }
    EXPECT_EQ(closes, c.closes);
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
}

// Every end path: the first figures at once, then the room's own way out, the second figures
// when the site answers, and one close request and one end report whatever follows.
TEST_F(PortraitRoomTest, EndPathTable) {
  struct Case {
    const char* name;
    std::function<void(PortraitRoomTest&)> trigger;
    const char* hud;
    double dismissAfter;  // < 0: stays under a tip until pressed
    int64_t tipType;
  };
  auto pressTip = [](int64_t tag, bool option) {
    return [tag, option](PortraitRoomTest& t) {
      auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(t.window_->viewWithTag(tag));
      ASSERT_TRUE(alert);
      if (option)
        alert->optionClick();
      else
        alert->closeLiveClick();
      alert->removeFromSuperview();
    };
  };
  const Case cases[] = {
      {"断开直播 in the stop alert",
       [&](PortraitRoomTest& t) {
         t.room_->closeLiveBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
         pressTip(ZunoBaseLiveViewController::kStopAlertType, true)(t);
       },
       ZunoBaseLiveViewController::kClosingText, 0.3, 0},
      {"关闭直播 in the no-network tip",
       [&](PortraitRoomTest& t) {
         t.room_->checkLiveNetwork(net::ReachabilityStatus::None);
         t.clock_.advance(0);
         pressTip(ZunoBaseLiveViewController::kNetworkTipTag, false)(t);
       },
       ZunoBaseLiveViewController::kClosingText, 0.3, 0},
      {"关闭直播 in the mobile-data tip",
       [&](PortraitRoomTest& t) {
         t.room_->checkLiveNetwork(net::ReachabilityStatus::WWAN);
         t.clock_.advance(0);
         pressTip(ZunoBaseLiveViewController::kNetworkTipTag, true)(t);
       },
       ZunoBaseLiveViewController::kClosingText, 0.3, 0},
      {"status 0 from the foreground check",
       [](PortraitRoomTest& t) {
         t.site_.http().script("GET", "/live/mhand/Assistant/getRoomLiveStatus",
                               JsonEnvelope::ok({{"status", 0}}).reply());
         t.post(ui::kApplicationWillEnterForegroundNotification);
         t.clock_.advance(0);
         ASSERT_TRUE(t.site_.waitFor([&] { return !t.log_->deliveries.empty(); }));
       },
       ZunoBaseLiveViewController::kClosingText, 0.3, 0},
      {"PREPARING", [](PortraitRoomTest& t) { t.receive(roomCommand<ZunoWebLiveRoomCutOff>("x")); },
       ZunoBaseLiveViewController::kPreparingText, 0.5, 0},
      {"ROOM_LOCK", [](PortraitRoomTest& t) { t.receive(roomCommand<ZunoLockingRoom>("x")); }, "",
       -1, ZunoBaseLiveViewController::kLockTipType},
      {"CUT_OFF", [](PortraitRoomTest& t) { t.receive(roomCommand<ZunoCuttingOff>("x")); }, "", -1,
       ZunoBaseLiveViewController::kCutOffTipType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressHUD::dismissWithoutAnimation();
    log_->deliveries.clear();
    dismissals_ = 0;
    site_.http().clearRequests();
    const size_t reportsBefore = RoomSite::reportsOf("castnova_end_push");
    open();
    if (auto bar = room_->stateView())
      bar->updateConnectState(2);
    clock_.advance(2);
    c.trigger(*this);
    clock_.advance(0);
    ASSERT_FALSE(log_->deliveries.empty()) << "figures first";
    EXPECT_EQ(log_->deliveries[0].fans, 0);
    EXPECT_EQ(log_->deliveries[0].viewer, "0");
    EXPECT_EQ(hudText(), c.hud);
    // A second end path of any kind changes nothing.
    room_->endFromAnchorOrNetwork();
    receive(roomCommand<ZunoCuttingOff>("y"));
    room_->checkLiveNetwork(net::ReachabilityStatus::None);
    clock_.advance(0);
    EXPECT_FALSE(window_->viewWithTag(ZunoBaseLiveViewController::kNetworkTipTag));
    if (c.dismissAfter > 0) {
      clock_.advance(c.dismissAfter - 0.01);
      EXPECT_EQ(dismissals_, 0);
      clock_.advance(0.02);
      EXPECT_TRUE(room_->hasTornDown());
      EXPECT_EQ(dismissals_, 1);
    } else {
      EXPECT_TRUE(room_->hasTornDown());
      auto tip = std::dynamic_pointer_cast<ZunoImageAlertView>(window_->viewWithTag(c.tipType));
      ASSERT_TRUE(tip);
      EXPECT_EQ(dismissals_, 0) << "the stopped room stays under the tip";
      // The broadcast ended there: the length the status bar shows stands still under the tip.
      auto bar = room_->stateView();
      ASSERT_TRUE(bar && bar->window());
      const std::string length = bar->timeLbl()->text();
      EXPECT_NE(length, "00:00:00");
      clock_.advance(5);
      EXPECT_EQ(bar->timeLbl()->text(), length);
      tip->closeLiveClick();
      EXPECT_EQ(dismissals_, 1);
      tip->removeFromSuperview();
    }
    clock_.advance(1);
    ASSERT_TRUE(waitForDeliveries(2));
    ASSERT_TRUE(site_.waitFor([&] { return site_.closeRoomCalls() >= 1; }));
    site_.waitFor([] { return false; }, 0.2);
    EXPECT_EQ(log_->deliveries.size(), 2u);
    EXPECT_EQ(log_->deliveries[1].viewer, "0");
    EXPECT_EQ(site_.closeRoomCalls(), 1u);
    EXPECT_EQ(RoomSite::reportsOf("castnova_end_push") - reportsBefore, 1u);
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
}

TEST_F(PortraitRoomTest, TheCutOffReasonIsPlainText) {
  open();
  receive(roomCommand<ZunoCuttingOff>("%@%d%s违规"));
  clock_.advance(0);
  auto tip = std::dynamic_pointer_cast<ZunoImageAlertView>(
      window_->viewWithTag(ZunoBaseLiveViewController::kCutOffTipType));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->message().rfind("您的直播间因%@%d%s违规，已被管理员切断，", 0), 0u)
      << tip->message();
  tip->closeLiveClick();
  ASSERT_TRUE(waitForDeliveries(2));
}

TEST_F(PortraitRoomTest, PeakViewersAndGainsInTheFigures) {
  struct Case {
    std::vector<int32_t> counts;
    const char* viewer;
  };
  const Case cases[] = {
      {{}, "0"},
      {{5, 12, 9}, "12"},
      {{12345, 40}, "1.2万"},
  };
  for (const auto& c : cases) {
    log_->deliveries.clear();
    open();
    for (const auto& count : c.counts)
      receive(ZunoViewerCount{count});
    clock_.advance(0);
    if (!c.counts.empty()) {
      EXPECT_EQ(room_->stateView()->watchLbl()->text(), std::to_string(c.counts.back()) + "人");
    }
    room_->endFromAnchorOrNetwork();
    ASSERT_FALSE(log_->deliveries.empty());
    EXPECT_EQ(log_->deliveries[0].viewer, c.viewer);
    clock_.advance(0.31);
    ASSERT_TRUE(waitForDeliveries(2));
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
  // Gains are the differences, never below 0.
  log_->deliveries.clear();
  open();
  site_.gain(-3, 250);
  room_->endFromAnchorOrNetwork();
  clock_.advance(0.31);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_EQ(log_->deliveries[1].fans, 0);
  EXPECT_EQ(log_->deliveries[1].rcost, 250);
}

// The site's fans and points are any 64-bit numbers: a gain across the whole range reads as the
// largest figure, a loss as none, and neither wraps around.
TEST_F(PortraitRoomTest, GainsBetweenFarApartFiguresSaturate) {
  struct Case {
    int64_t start;
    int64_t end;
    int64_t gained;
  };
  const int64_t lowest = -9223372036854775807 - 1;
  const Case cases[] = {
      {lowest, 9223372036854775807, 9223372036854775807},
      {-1, 9223372036854775807, 9223372036854775807},
      {-5, 9223372036854775802, 9223372036854775807},
      {lowest, -9223372036854775807, 1},
      {9223372036854775807, lowest, 0},
      {-9223372036854775807, 9223372036854775806, 9223372036854775807},
  };
  auto setFigures = [&](int64_t figure) {
    std::lock_guard lock(site_.state().mutex());
    auto& room = site_.state().roomOf(*site_.state().accountByName(SiteState::kDemoUser));
    room.fans = figure;
    room.points = std::to_string(figure);
  };
  for (const auto& c : cases) {
    log_->deliveries.clear();
    setFigures(c.start);
    open();
    setFigures(c.end);
    room_->endFromAnchorOrNetwork();
    clock_.advance(0.31);
    ASSERT_TRUE(waitForDeliveries(2));
    EXPECT_EQ(log_->deliveries[1].fans, c.gained) << c.start << " to " << c.end;
    EXPECT_EQ(log_->deliveries[1].rcost, c.gained) << c.start << " to " << c.end;
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
}

TEST_F(PortraitRoomTest, WifiReconnectsAfterASecondUnlessTheBroadcastEndedMeanwhile) {
  // Each connect is refused at once, so each one shows as its own state 1.
  ZunoLiveConfig::sharedConfig().setRtmpUrl(std::string(kRefusedIngest));
  open();
  auto connects = [&] { return std::count(room_->states.begin(), room_->states.end(), 1u); };
  site_.waitFor([&] { return connects() >= 1; }, 5);
  room_->checkLiveNetwork(net::ReachabilityStatus::None);
  auto tip = window_->viewWithTag(ZunoBaseLiveViewController::kNetworkTipTag);
  ASSERT_TRUE(tip);
  site_.waitFor([] { return false; }, 0.3);
  const auto before = connects();
  room_->checkLiveNetwork(net::ReachabilityStatus::WiFi);
  clock_.advance(0.99);
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_EQ(connects(), before) << "not yet";
  clock_.advance(0.02);
  EXPECT_TRUE(site_.waitFor([&] { return connects() > before; }, 5)) << "reconnected";
  EXPECT_TRUE(window_->viewWithTag(ZunoBaseLiveViewController::kNetworkTipTag))
      << "the tip stays up";
  tip->removeFromSuperview();

  // A reconnect that is due after the end does nothing.
  room_->checkLiveNetwork(net::ReachabilityStatus::WiFi);
  clock_.advance(0.5);
  receive(roomCommand<ZunoCuttingOff>("x"));
  clock_.advance(0);
  site_.waitFor([] { return false; }, 0.3);
  const auto atEnd = connects();
  clock_.advance(0.6);
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_EQ(connects(), atEnd);
  if (auto cut = std::dynamic_pointer_cast<ZunoImageAlertView>(
          window_->viewWithTag(ZunoBaseLiveViewController::kCutOffTipType)))
    cut->closeLiveClick();
  ASSERT_TRUE(waitForDeliveries(2));
}

TEST_F(PortraitRoomTest, APushTheKitGaveUpOnIsToldAndGoesOnOnlyWhenTheAnchorSaysSo) {
  ZunoLiveConfig::sharedConfig().setRtmpUrl(std::string(kRefusedIngest));
  open();
  auto failures = [&] {
    return static_cast<size_t>(std::count(room_->states.begin(), room_->states.end(), 4u));
  };
  auto tips = [&] {
    size_t count = 0;
    for (const auto& view : window_->subviews())
      count += view->tag() == ZunoBaseLiveViewController::kNetworkTipTag;
    return count;
  };
  auto tip = [&] {
    return std::dynamic_pointer_cast<ZunoImageAlertView>(
        window_->viewWithTag(ZunoBaseLiveViewController::kNetworkTipTag));
  };
  ASSERT_TRUE(site_.waitFor([&] { return failures() == 1; }, 5));
  ASSERT_TRUE(tip()) << "told at once";
  EXPECT_EQ(tip()->titleArray(), (std::vector<std::string>{"关闭直播", "继续直播"}));
  EXPECT_EQ(tip()->message(), "推流失败：无法连接推流服务器");
  EXPECT_EQ(tip()->showImage(), "live_lose_power");
  EXPECT_EQ(room_->stateView()->connectStateLbl()->text(), "没有连接");
  // One tip at a time, whatever else fails meanwhile.
  room_->LiveConnectionStatusChanged(4);
  room_->checkLiveNetwork(net::ReachabilityStatus::None);
  clock_.advance(0);
  EXPECT_EQ(tips(), 1u);
  // Nothing pushes again on its own.
  const size_t statesBefore = room_->states.size();
  clock_.advance(30);
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_EQ(room_->states.size(), statesBefore);

  // "继续直播": the same address again; refused again, told again.
  const size_t failed = failures();
  tip()->closeLiveClick();
  tip()->removeFromSuperview();
  ASSERT_TRUE(site_.waitFor([&] { return failures() == failed + 1; }, 5));
  EXPECT_EQ(room_->states[room_->states.size() - 2], 1u);
  EXPECT_EQ(ZunoLiveVideoCore::sharedinstance()->rtmpUrl(), kRefusedIngest);
  ASSERT_TRUE(tip());
  EXPECT_TRUE(log_->deliveries.empty());

  // "关闭直播": the broadcast ends as from the stop alert; a late failure tells nothing.
  tip()->optionClick();
  tip()->removeFromSuperview();
  clock_.advance(0);
  ASSERT_FALSE(log_->deliveries.empty());
  clock_.advance(0.31);
  EXPECT_TRUE(room_->hasTornDown());
  room_->LiveConnectionStatusChanged(4);
  clock_.advance(0);
  EXPECT_EQ(tips(), 0u);
  ASSERT_TRUE(waitForDeliveries(2));
}

// "继续直播" pushes again at once, while its tip is still shrinking away. Whether the ingest says
// no at once or only after that tip has gone, the failed push is told with a new tip, and every
// further "继续直播" reaches the ingest again: the anchor is never left without a way on.
TEST_F(PortraitRoomTest, EveryPushThatFailsAfterGoingOnIsToldHoweverFastItFails) {
  using testsupport::HostileRtmpServer;
  struct Case {
    const char* name;
    std::optional<HostileRtmpServer::Options> ingest;  // none: nothing listens
    bool tipGoneFirst;  // the old tip has shrunk away before the refusal comes
  };
  auto refusing = [](HostileRtmpServer::Refuse what, int delayMs) {
    HostileRtmpServer::Options options;
    options.refuse = what;
    options.refusalDelayMs = delayMs;
    return options;
  };
  const Case cases[] = {
      {"nothing listens", std::nullopt, false},
      {"the connect refused at once", refusing(HostileRtmpServer::Refuse::Connect, 0), false},
      {"the publish refused at once", refusing(HostileRtmpServer::Refuse::Publish, 0), false},
      {"the connect refused 2 s later", refusing(HostileRtmpServer::Refuse::Connect, 2000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HostileRtmpServer> ingest;
    ASSERT_NO_FATAL_FAILURE(openPushingTo(c.ingest, kRefusedIngest, ingest));
    auto failures = [&] {
      return static_cast<size_t>(std::count(room_->states.begin(), room_->states.end(), 4u));
    };
    auto tip = [&] { return askingAlert(*window_, ZunoBaseLiveViewController::kNetworkTipTag); };
    ASSERT_TRUE(site_.waitFor([&] { return failures() == 1; }, 10));
    ASSERT_TRUE(tip());
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      auto pressed = tip();
      ASSERT_TRUE(pressed);
      pressed->closeLiveClick();  // "继续直播"
      if (c.tipGoneFirst) {
        clock_.advance(0.31);
        EXPECT_FALSE(pressed->superview());
      }
      ASSERT_TRUE(site_.waitFor([&] { return failures() == size_t(round) + 1; }, 10));
      EXPECT_EQ(room_->stateView()->connectStateLbl()->text(), "没有连接");
      auto again = tip();
      ASSERT_TRUE(again) << "the failed push is told";
      EXPECT_NE(again, pressed);
      if (ingest) {
        EXPECT_EQ(ingest->connections(), round + 1) << "each go-on reached the ingest";
      }
      clock_.advance(0.31);
      EXPECT_FALSE(pressed->superview()) << "the pressed tip has gone";
      EXPECT_EQ(tip(), again);
    }
    EXPECT_TRUE(log_->deliveries.empty()) << "the broadcast goes on";
    tip()->optionClick();  // "关闭直播"
    clock_.advance(0.31);
    EXPECT_TRUE(room_->hasTornDown());
    ASSERT_TRUE(waitForDeliveries(2));
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
}

// A push that fails for a reason the kit knows is told with that reason as soon as the kit
// gives up, not with the tip of a lost network.
TEST_F(PortraitRoomTest, APushThatFailsIsToldWithItsReason) {
  using testsupport::HostileRtmpServer;
  struct Case {
    const char* name;
    std::optional<HostileRtmpServer::Options> ingest;  // none: `url`
    std::string url;
    std::string told;
  };
  auto ingestWith = [](auto change) {
    HostileRtmpServer::Options options;
    change(options);
    return std::optional<HostileRtmpServer::Options>(options);
  };
  const Case cases[] = {
      {"nothing listens", std::nullopt, kRefusedIngest, "推流失败：无法连接推流服务器"},
      {"an address with a user part", std::nullopt, "rtmp://u:p@127.0.0.1:1/live/key",
       "推流失败：直播地址无效"},
      {"a key of 2,000 characters", std::nullopt,
       "rtmp://127.0.0.1:1/live/" + std::string(2000, 'k'), "推流失败：直播地址无效"},
      {"a handshake cut off", ingestWith([](auto& o) { o.cutHandshake = true; }), "",
       "推流失败：与推流服务器握手失败"},
      {"the publish refused", ingestWith([](auto& o) {
         o.refuse = HostileRtmpServer::Refuse::Publish;
         o.refusalCode = "NetStream.Publish.BadName";
       }),
       "", "推流失败：推流服务器拒绝了直播流（NetStream.Publish.BadName）"},
      {"a chunk size the kit cannot take", ingestWith([](auto& o) { o.chunkSize = 0; }), "",
       "推流失败：推流服务器的数据块大小不受支持"},
      {"answers in chunks smaller than said", ingestWith([](auto& o) {
         o.chunkSize = 0xffffff;
         o.keepsChunksOf128 = true;
       }),
       "", "推流失败：推流服务器的回应无法读取"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HostileRtmpServer> ingest;
    ASSERT_NO_FATAL_FAILURE(openPushingTo(c.ingest, c.url, ingest));
    auto tip = [&] { return askingAlert(*window_, ZunoBaseLiveViewController::kNetworkTipTag); };
    ASSERT_TRUE(site_.waitFor([&] { return tip() != nullptr; }, 10));
    EXPECT_EQ(tip()->message(), c.told);
    EXPECT_EQ(tip()->titleArray(), (std::vector<std::string>{"关闭直播", "继续直播"}));
    tip()->optionClick();  // "关闭直播"
    clock_.advance(0.31);
    EXPECT_TRUE(room_->hasTornDown());
    ASSERT_TRUE(waitForDeliveries(2));
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
}

TEST_F(PortraitRoomTest, GiftRoutingTable) {
  open();
  room_->didReceiveGift(giftMessage("辣条", 9, 0));
  room_->didReceiveGift(giftMessage("辣条", 10, 0));
  room_->didReceiveGift(giftMessage("飞机", 1, 0));
  room_->didReceiveGift(giftMessage("火箭", 1, 3));
  clock_.advance(1);
  auto real = [](const std::shared_ptr<ZunoGiftTableView>& table) {
    std::vector<std::string> names;
    for (const auto& model : table->dataArray())
      if (!ZunoGiftModel::text(model->giftName).empty())
        names.push_back(ZunoGiftModel::text(model->giftName));
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(real(room_->giftTableView()), (std::vector<std::string>{"辣条", "飞机"}));
  EXPECT_EQ(real(room_->comboTableView()), (std::vector<std::string>{"火箭"}));
  EXPECT_FALSE(room_->latiaoScrollView()->subviews().empty()) << "the small 辣条 in the strip";
}

TEST_F(PortraitRoomTest, TheFanOpensFromMoreAndItsSwitchesPersistAndApply) {
  open();
  auto more = room_->vertBarView()->button(ZunoLiveToolBarView::kMoreTag);
  tapTool(ZunoLiveToolBarView::kMoreTag);
  auto fan = room_->moreView().get();
  ASSERT_TRUE(fan);
  EXPECT_TRUE(more->isSelected());
  const double size = window_->bounds().width();
  EXPECT_EQ(fan->frame(), (gfx::Rect{size * 11 / 12 - 20, 667 - 5 - 250, 40, 250}));
  // Mute: stored and applied.
  fan->button(ZunoLiveMoreOptionView::kMuteTag)
      ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_TRUE(ZunoLiveVideoCore::sharedinstance()->mute());
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().barStateArray(), base::Value::array({150}));
  // "more" again fades the fan out; no tap lands meanwhile.
  tapTool(ZunoLiveToolBarView::kMoreTag);
  EXPECT_FALSE(more->isEnabled());
  clock_.advance(0.31);
  EXPECT_TRUE(more->isEnabled());
  EXPECT_FALSE(room_->moreView());
  EXPECT_FALSE(more->isSelected());
  // A tap on the picture closes the fan and deselects "more".
  tapTool(ZunoLiveToolBarView::kMoreTag);
  clock_.advance(0.31);
  ASSERT_TRUE(room_->moreView());
  tap({100, 300});
  clock_.advance(0.31);
  EXPECT_FALSE(room_->moreView());
  EXPECT_FALSE(more->isSelected());
  // Lock: everything but the picture goes; a tap only shows the lock button.
  tapTool(ZunoLiveToolBarView::kMoreTag);
  clock_.advance(0.31);
  room_->moreView()
      ->button(ZunoLiveMoreOptionView::kLockTag)
      ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_TRUE(room_->vertBarView()->isHidden());
  EXPECT_TRUE(room_->closeLiveBtn()->isHidden());
  EXPECT_TRUE(room_->stateView()->isHidden());
  EXPECT_TRUE(room_->moreView()->isHidden());
  clock_.advance(1.01);
  EXPECT_TRUE(room_->screenLockBtn()->isHidden());
  tap({100, 300});
  EXPECT_FALSE(room_->screenLockBtn()->isHidden()) << "the tap shows the lock button";
  EXPECT_TRUE(room_->moreView()) << "and closes nothing";
  room_->screenLockBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_FALSE(room_->vertBarView()->isHidden());
  EXPECT_FALSE(room_->moreView()->isHidden());
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().barStateArray(), base::Value::array({150}));
  EXPECT_FALSE(room_->moreView()->button(ZunoLiveMoreOptionView::kLockTag)->isSelected());
}

TEST_F(PortraitRoomTest, MoreWaitsForTheFadeWhenATapOnThePictureClosesTheFan) {
  open();
  auto more = room_->vertBarView()->button(ZunoLiveToolBarView::kMoreTag);
  // Closed while still fading in, and closed once open.
  for (double openFor : {0.1, 0.31}) {
    SCOPED_TRACE(openFor);
    tapTool(ZunoLiveToolBarView::kMoreTag);
    clock_.advance(openFor);
    ASSERT_TRUE(room_->moreView());
    tap({100, 300});
    EXPECT_FALSE(more->isSelected());
    EXPECT_FALSE(more->isEnabled()) << "no tap on more while the fan fades out";
    clock_.advance(0.29);
    EXPECT_FALSE(more->isEnabled());
    EXPECT_TRUE(room_->moreView());
    clock_.advance(0.02);
    EXPECT_FALSE(room_->moreView());
    EXPECT_TRUE(more->isEnabled());
    // The next tap on more opens the fan again, selected.
    tapTool(ZunoLiveToolBarView::kMoreTag);
    EXPECT_TRUE(room_->moreView());
    EXPECT_TRUE(more->isSelected());
    clock_.advance(0.31);
    tapTool(ZunoLiveToolBarView::kMoreTag);
    clock_.advance(0.31);
    ASSERT_FALSE(room_->moreView());
    EXPECT_FALSE(more->isSelected());
  }
}

TEST_F(PortraitRoomTest, PushingReappliesLockMuteTorchAndBeauty) {
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setBarStateArray(base::Value::array({149, 150, 151}));
  config.setBeautyNum(1.0);
  open();
  EXPECT_TRUE(room_->vertBarView()->button(ZunoLiveToolBarView::kBeautyTag)->isSelected());
  room_->LiveConnectionStatusChanged(2);
  clock_.advance(0);
  auto video = ZunoLiveVideoCore::sharedinstance();
  EXPECT_TRUE(video->mute());
  EXPECT_TRUE(video->torch());
  EXPECT_TRUE(video->beautyFace());
  EXPECT_NEAR(video->beautyLevel(), 1.0, 1e-6);
  EXPECT_TRUE(room_->vertBarView()->isHidden()) << "locked";
}

TEST_F(PortraitRoomTest, SettingPanelsOpenOverTheCatcherAndCloseOnATapOutside) {
  open();
  auto beautyButton = room_->vertBarView()->button(ZunoLiveToolBarView::kBeautyTag);
  // Comment settings alone never touch the beauty button.
  tapTool(ZunoLiveToolBarView::kDanmuTag);
  clock_.advance(0.5);
  EXPECT_FALSE(controlsShown());
  EXPECT_FALSE(room_->closeDanmuSettingBtn()->isHidden());
  EXPECT_EQ(room_->danmuSettingView()->frame(), (gfx::Rect{0, 465, 375, 202}));
  const bool beforeBeauty = beautyButton->isSelected();
  tap({180, 200});  // outside the panel: the catcher
  clock_.advance(0.5);
  EXPECT_TRUE(controlsShown());
  EXPECT_TRUE(room_->closeDanmuSettingBtn()->isHidden());
  EXPECT_FALSE(room_->danmuSettingView()->superview());
  EXPECT_EQ(beautyButton->isSelected(), beforeBeauty);
  // The close button stays usable above the catcher.
  tapTool(ZunoLiveToolBarView::kDanmuTag);
  clock_.advance(0.5);
  tap(room_->closeLiveBtn()->center());
  EXPECT_TRUE(window_->viewWithTag(ZunoBaseLiveViewController::kStopAlertType));
  std::dynamic_pointer_cast<ZunoImageAlertView>(
      window_->viewWithTag(ZunoBaseLiveViewController::kStopAlertType))
      ->removeFromSuperview();
  room_->closeDanmuSetting();
  clock_.advance(0.5);
  // The beauty button follows the filter after the beauty panel closes, however often tapped.
  for (int taps : {1, 2, 3}) {
    SCOPED_TRACE(taps);
    for (int i = 0; i < taps; ++i)
      tapTool(ZunoLiveToolBarView::kBeautyTag);
    clock_.advance(0.5);
    ZunoLiveVideoCore::sharedinstance()->setBeautyFace(taps % 2 == 1);
    room_->closeDanmuSettingBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    clock_.advance(0.5);
    EXPECT_EQ(beautyButton->isSelected(), taps % 2 == 1);
    EXPECT_TRUE(controlsShown());
  }
}

TEST_F(PortraitRoomTest, KeywordPanelTypesOnTheKeyboardAndAddsAtTheSite) {
  open();
  // A keyboard change with no bar moves nothing (and does not fail).
  ui::KeyboardTransition rise;
  rise.toVisible = true;
  rise.toFrame = {0, 451, 375, 216};
  room_->keyboardChangedWithTransition(rise);
  tapTool(ZunoLiveToolBarView::kKeywordTag);
  auto panel = room_->keywordView();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(controlsShown());
  auto bar = room_->searchBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->placeHolder(), ZunoLiveSearchBarView::kKeywordPlaceholder);
  EXPECT_EQ(bar->frame(), (gfx::Rect{0, 667, 375, 44})) << "waits below the screen";
  room_->beginEditKeyword();
  clock_.advance(0.3);
  EXPECT_EQ(bar->frame(), (gfx::Rect{0, 667 - 216 - 44, 375, 44})) << "rides on the keyboard";
  bar->searchField()->setText("剧透");
  bar->textFieldShouldReturn(*bar->searchField());
  clock_.advance(0.3);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(bar->searchField()->text(), "");
  EXPECT_EQ(bar->frame(), (gfx::Rect{0, 667, 375, 44}));
  ASSERT_TRUE(site_.waitFor([&] {
    const auto& list = panel->keywordArray();
    return std::find(list.begin(), list.end(), "剧透") != list.end();
  }));
  {
    std::lock_guard lock(site_.state().mutex());
    const auto& stored = site_.state().shieldKeywords[SiteState::kDemoRoomId];
    EXPECT_NE(std::find(stored.begin(), stored.end(), "剧透"), stored.end());
  }
  // A tap outside the panel slides it out and brings the controls back.
  tap({180, 100});
  panel.reset();
  clock_.advance(0.31);
  EXPECT_FALSE(room_->keywordView());
  EXPECT_FALSE(room_->searchBar());
  EXPECT_TRUE(controlsShown());
}

TEST_F(PortraitRoomTest, TabPanelMakesTheControlsTransparentWhileOut) {
  open();
  tapTool(ZunoLiveToolBarView::kMoreTag);
  clock_.advance(0.31);
  room_->tabVC()->showActivityView();
  clock_.advance(0.3);
  EXPECT_DOUBLE_EQ(room_->vertBarView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(room_->moreView()->alpha(), 0);
  room_->tabVC()->hiddenActivityView();
  clock_.advance(0.3);
  EXPECT_DOUBLE_EQ(room_->vertBarView()->alpha(), 1);
  EXPECT_DOUBLE_EQ(room_->moreView()->alpha(), 1);
}

TEST_F(PortraitRoomTest, ATopicGoesOnTheStreamAndItsMarkTakesItOff) {
  open();
  tapTool(ZunoLiveToolBarView::kTopicTag);
  ASSERT_TRUE(room_->topicView());
  EXPECT_EQ(room_->searchBar()->placeHolder(), ZunoLiveSearchBarView::kTopicPlaceholder);
  room_->topicDidSelected("今天唱歌");
  auto mark = room_->waterMarkView();
  ASSERT_TRUE(mark);
  auto video = ZunoLiveVideoCore::sharedinstance();
  EXPECT_EQ(video->waterMarkView(), mark);
  // Laid out in the pixels of the stream as started (480 x 860 on a 375 x 667 screen), even
  // when the settings change meanwhile.
  ZunoLiveConfig::sharedConfig().setClearType(201);
  const double sx = 480.0 / 375, sy = 860.0 / 667;
  EXPECT_NEAR(mark->frame().y(), 90 * sy, 1e-9);
  EXPECT_NEAR(mark->frame().height(), 31 * sy, 1e-9);
  EXPECT_NEAR(mark->center().x, 187.5 * sx, 1e-9);
  // Close the picker, then drag: the watermark follows while the finger stays on it, held
  // below the close button.
  tap({180, 100});
  clock_.advance(0.31);
  EXPECT_FALSE(room_->topicView());
  ASSERT_TRUE(room_->pan());
  const gfx::Point on{mark->center().x / sx, mark->center().y / sy};
  window_->sendTouch(ui::TouchPhase::Began, on);
  for (int i = 1; i <= 25; ++i)
    window_->sendTouch(ui::TouchPhase::Moved, {on.x, on.y - 3.0 * i});
  window_->sendTouch(ui::TouchPhase::Ended, {on.x, on.y - 75});
  clock_.advance(0);
  const double closeBottom = room_->closeLiveBtn()->frame().maxY();
  EXPECT_NEAR(mark->center().y, (closeBottom + 31.0 / 2) * sy, 1e-6) << "clamped";
  // A tap on the body reopens the picker; a tap on the close mark takes the topic off.
  const gfx::Rect frame = mark->frame();
  tap({(frame.x() + 5) / sx, frame.midY() / sy});
  EXPECT_TRUE(room_->topicView());
  tap({180, 100});
  clock_.advance(0.31);
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string("今天唱歌"));
  tap({(frame.maxX() - 3) / sx, frame.midY() / sy});
  EXPECT_FALSE(video->waterMarkView());
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentLiveTopic(), std::string());
}

TEST_F(PortraitRoomTest, ATapThatClosesAPanelOverTheWatermarkOnlyClosesIt) {
  open();
  room_->topicDidSelected("今天唱歌");
  auto mark = room_->waterMarkView();
  ASSERT_TRUE(mark);
  const auto scale = room_->watermarkScale();
  const gfx::Rect f = mark->frame();
  const gfx::Point body{(f.x() + 5) / scale.sx, f.midY() / scale.sy};
  const gfx::Point closeMark{(f.maxX() - 3) / scale.sx, f.midY() / scale.sy};
  struct Case {
    const char* name;
    int64_t tool;
    gfx::Point at;
  } cases[] = {{"keywords, body", ZunoLiveToolBarView::kKeywordTag, body},
               {"keywords, close mark", ZunoLiveToolBarView::kKeywordTag, closeMark},
               {"music, body", ZunoLiveToolBarView::kMusicTag, body},
               {"music, close mark", ZunoLiveToolBarView::kMusicTag, closeMark}};
  auto video = ZunoLiveVideoCore::sharedinstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string("今天唱歌"));
    tapTool(c.tool);
    clock_.advance(0.31);
    ASSERT_FALSE(controlsShown());
    tap(c.at);  // the panel's clear part, over the watermark in the picture
    clock_.advance(0.31);
    EXPECT_FALSE(room_->keywordView());
    EXPECT_FALSE(room_->musicPlayer()->superview());
    EXPECT_FALSE(room_->topicView()) << "no picker opens unasked";
    EXPECT_TRUE(video->waterMarkView() == mark) << "the topic stays on the stream";
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentLiveTopic(), std::string("今天唱歌"));
    EXPECT_TRUE(room_->focusBox()->isHidden()) << "nor does the camera refocus";
    EXPECT_TRUE(controlsShown());
  }
}

TEST_F(PortraitRoomTest, ACustomTopicTypedInTheBarGoesOnTheStream) {
  ZunoLiveConfig::sharedConfig().setUserCustomTopic(std::string("老话题"));
  open();
  tapTool(ZunoLiveToolBarView::kTopicTag);
  auto bar = room_->searchBar();
  ASSERT_TRUE(bar);
  room_->beginEditKeyword();
  EXPECT_EQ(bar->searchField()->text(), "老话题");
  bar->searchField()->setText("新话题");
  bar->textFieldShouldReturn(*bar->searchField());
  clock_.advance(0.3);
  ASSERT_TRUE(room_->waterMarkView());
  EXPECT_EQ(room_->waterMarkView()->topicStr(), "新话题");
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().userCustomTopic(), std::string("新话题"));
  EXPECT_EQ(bar->searchField()->text(), "");
}

TEST_F(PortraitRoomTest, TheMusicPanelOpensWithItsReportAndClosesOnATapOutside) {
  open();
  tapTool(ZunoLiveToolBarView::kMusicTag);
  auto panel = room_->musicPlayer();
  ASSERT_TRUE(panel->superview());
  EXPECT_FALSE(controlsShown());
  EXPECT_EQ(RoomSite::reportsOf("castnova_start_music"), 1u);
  tap({180, 100});
  clock_.advance(0.31);
  EXPECT_FALSE(panel->superview());
  EXPECT_TRUE(controlsShown());
  tapTool(ZunoLiveToolBarView::kMusicTag);
  EXPECT_EQ(room_->musicPlayer(), panel) << "one panel per broadcast";
}

// ---- pictures ---------------------------------------------------------------------------------

class PortraitRoomPictureTest : public PortraitRoomTest {
 public:
  // A live room with a steady backdrop instead of the camera (which runs at its own pace), the
  // clock at one hour, 15,300 viewers, comments in flight and gifts in the rows and the strip.
  void openBusyRoom() {
    open();
    for (const auto& layer : room_->liveCore()->view()->subviews())
      if (layer != room_->liveCore()->danmakuView())
        layer->setHidden(true);
    room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
    tellPushing();
    receive(ZunoViewerCount{15300});
    clock_.advance(3600);
    // The site's display switches, as a room with every kind of comment allowed has them.
    gDanmakuShowScroll = gDanmakuShowTop = gDanmakuShowBottom = gDanmakuShowColored = true;
    const char* texts[] = {"主播晚上好", "666666", "这个画面好美", "前方高能"};
    for (int i = 0; i < 4; ++i)
      room_->liveCore()->danmakuView()->addDanmakuWithJson(
          "[\"0,1,25,16777215,1767225600,c" + std::to_string(i) + ",0\",\"" + texts[i] + "\",[100" +
          std::to_string(i) + ",\"viewer\",0]]");
    clock_.advance(0.5);
    clock_.advance(1.5);
    room_->didReceiveGift(giftMessage("辣条", 3, 0, "小明"));
    room_->didReceiveGift(giftMessage("飞机", 1, 0, "观众甲"));
    room_->didReceiveGift(giftMessage("火箭", 2, 5, "观众乙"));
    clock_.advance(0.6);
  }
  void expectPicture(const char* name) {
    EXPECT_TRUE(matchesReference(*window_, std::string("tests/room/reference/") + name + ".png"));
  }
};

TEST_F(PortraitRoomPictureTest, RendersTheBusyPortraitRoom) {
  openBusyRoom();
  expectPicture("portrait_room");
}

// The first broadcast: the topic tip over its button and the gesture hint of the tab panel.
TEST_F(PortraitRoomPictureTest, RendersTheFirstRunGuides) {
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  ZunoLiveConfig::sharedConfig().setFirstVerticalLive(true);
  open();
  for (const auto& layer : room_->liveCore()->view()->subviews())
    layer->setHidden(true);
  room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
  ASSERT_TRUE(room_->optionGuideView());
  // With the tab panel's gesture hint, once the panel has its room.
  ASSERT_TRUE(site_.waitFor([&] { return room_->tabVC()->guideImageView() != nullptr; }));
  expectPicture("portrait_first_run");
}

// A locked screen shows only the picture until a tap brings up the lock button: a whole padlock.
TEST_F(PortraitRoomPictureTest, RendersTheLockButtonOfALockedScreen) {
  open();
  for (const auto& layer : room_->liveCore()->view()->subviews())
    layer->setHidden(true);
  room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
  tellPushing();
  tapTool(ZunoLiveToolBarView::kMoreTag);
  clock_.advance(0.31);
  room_->moreView()
      ->button(ZunoLiveMoreOptionView::kLockTag)
      ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  clock_.advance(1.01);
  tap({100, 300});
  ASSERT_FALSE(room_->screenLockBtn()->isHidden());
  expectPicture("portrait_room_locked");

  // In the button's picture (92 points across): the shackle arches over the body, white at its
  // top and open beneath; the body is white around a keyhole.
  const gfx::ImagePtr lock = room_->screenLockBtn()->backgroundImage();
  ASSERT_TRUE(lock);
  struct {
    const char* what;
    gfx::Point point;
    bool white;
  } points[] = {
      {"the top of the shackle", {46, 28}, true},
      {"the shackle's left leg", {34, 38}, true},
      {"the shackle's right leg", {58, 38}, true},
      {"inside the shackle", {46, 34}, false},
      {"the body", {32, 62}, true},
      {"the keyhole", {46, 52}, false},
      {"the disc beside the lock", {16, 46}, false},
  };
  for (const auto& p : points) {
    const gfx::Color colour = lock->colorAtPoint(p.point);
    EXPECT_EQ(colour.alpha8() == 255 && colour.red8() == 255 && colour.blue8() == 255, p.white)
        << p.what;
  }
}

// The room as a desktop window composes it on the CPU (the window's own compositor and target,
// into memory), against the picture taken: with the option fan open and the topic tip shown,
// comments standing across the fan's column, its buttons and the tip lie under each, as the tree
// has them.
TEST_F(PortraitRoomPictureTest, TheComposedWindowShowsTheFanAndTheTopicTipOverTheComments) {
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  open();
  for (const auto& layer : room_->liveCore()->view()->subviews())
    if (layer != room_->liveCore()->danmakuView())
      layer->setHidden(true);
  room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
  tapTool(ZunoLiveToolBarView::kMoreTag);
  clock_.advance(0.31);
  const auto fan = room_->moreView();
  const auto tip = room_->optionGuideView();
  ASSERT_TRUE(fan && tip);
  const gfx::Rect fanRect = fan->convertRectTo(fan->bounds(), nullptr);
  const gfx::Rect tipRect = tip->convertRectTo(tip->bounds(), nullptr);

  // Standing comments of the room's own overlay: one across the fan between two buttons, one
  // across a button, one across the tip.
  ZunoDanmaku::loadConfig();
  const auto overlay = room_->liveCore()->danmakuView();
  overlay->setHidden(false);
  for (const gfx::Point at : {gfx::Point{fanRect.x() - 60, fanRect.y() + 40},
                              gfx::Point{fanRect.x() - 60, fanRect.y() + 110},
                              gfx::Point{tipRect.x() + 10, tipRect.y() - 6}}) {
    auto label = ZunoViewDanmaku::labelWithDanmaku(
        ZunoDanmaku::initWithParamString("0,1,25,16777215,0,t,0", "主播晚上好主播晚上好"));
    ASSERT_TRUE(label);
    label->moveTo(at);
    overlay->addSubview(label);
  }

  constexpr double kScale = 2;
  const int width = int(window_->bounds().width() * kScale);
  const int height = int(window_->bounds().height() * kScale);
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  host::SoftwareTarget target(
      [&] {
        return host::PixelFrame{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width,
                                height};
      },
      [](const std::vector<host::PixelRect>&) {});
  target.setPlacement({0, 0, double(width), double(height)});
  host::Compositor compositor(target);
  ASSERT_TRUE(compositor.compose(*window_, kScale));
  for (int showing = 0; showing < 20 && window_->takeNeedsDisplay(); ++showing)
    compositor.compose(*window_, kScale);

  const auto shot = window_->snapshotImage(kScale);
  ASSERT_TRUE(shot);
  // Pixels of `rect` (window points) off the picture taken by more than rounding.
  const auto off = [&](const gfx::Rect& rect) {
    int count = 0;
    for (int y = std::max(0, int(rect.minY() * kScale));
         y < std::min(height, int(rect.maxY() * kScale)); ++y) {
      for (int x = std::max(0, int(rect.minX() * kScale));
           x < std::min(width, int(rect.maxX() * kScale)); ++x) {
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        const gfx::Color c = shot->pixelAt(x, y);
        const int d = std::max({std::abs(c.red8() - int((p >> 16) & 0xff)),
                                std::abs(c.green8() - int((p >> 8) & 0xff)),
                                std::abs(c.blue8() - int(p & 0xff))});
        count += d > 4;
      }
    }
    return count;
  };
  const struct {
    const char* what;
    gfx::Rect rect;
  } places[] = {
      {"the fan", fanRect},
      {"the topic tip", tipRect},
      {"the whole window", window_->bounds()},
  };
  for (const auto& place : places)
    EXPECT_EQ(off(place.rect), 0) << place.what;
}

TEST_F(PortraitRoomPictureTest, RendersEachPanelInTheRoom) {
  media::MusicLibrary::setLibraryDirectory("/nonexistent/Music");
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().shieldKeywords[SiteState::kDemoRoomId] = {"剧透", "广告", "刷屏"};
  }
  openBusyRoom();
  struct Case {
    const char* name;
    int64_t tool;
  };
  const Case cases[] = {
      {"portrait_room_beauty", ZunoLiveToolBarView::kBeautyTag},
      {"portrait_room_danmu_settings", ZunoLiveToolBarView::kDanmuTag},
      {"portrait_room_keywords", ZunoLiveToolBarView::kKeywordTag},
      {"portrait_room_topics", ZunoLiveToolBarView::kTopicTag},
      {"portrait_room_music", ZunoLiveToolBarView::kMusicTag},
      {"portrait_room_fan", ZunoLiveToolBarView::kMoreTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tapTool(c.tool);
    clock_.advance(0.6);
    // The panel's lists come from the site: the picture waits for them.
    EXPECT_TRUE(
        settlesToReference(*window_, std::string("tests/room/reference/") + c.name + ".png"));
    tap({180, 100});  // a tap outside closes any of them
    clock_.advance(0.6);
    EXPECT_TRUE(controlsShown());
  }
  room_->tabVC()->showActivityView();
  clock_.advance(0.3);
  // The list's rows come from the site: the picture waits for them.
  EXPECT_TRUE(settlesToReference(*window_, "tests/room/reference/portrait_room_tab.png"));
  media::MusicLibrary::setLibraryDirectory({});
}

// A broadcast the site ends by itself (neither heartbeat nor stream for 90 s) reaches the room
// over its own comment connection, as the site tells it: the room says that the broadcast has
// ended, hands on its figures and closes, instead of going on as live.
TEST_F(PortraitRoomTest, ABroadcastTheSiteEndsReachesTheRoomOverItsCommentConnection) {
  std::string error;
  ASSERT_TRUE(env_.sim().startCommentServers(0, 0, &error)) << error;
  auto& server = env_.sim().commentV2();
  commentPort_ = server.port();
  open();
  if (auto bar = room_->stateView())
    bar->updateConnectState(2);
  ASSERT_TRUE(site_.waitFor([&] { return server.greetingCount() == 1; }));
  {
    // On the site the room is on the air, and its last sign of life was 90 s ago.
    std::lock_guard lock(site_.state().mutex());
    auto& room = site_.state().rooms.at(SiteState::kDemoRoomId);
    room.live = true;
    room.onAir.lastSign =
        base::Clock::current().monotonic() - sitesim::RoomLiveness::kSilentSeconds;
  }
  ASSERT_EQ(sitesim::RoomLiveness::endSilentRooms(site_.state()),
            std::vector<int64_t>{SiteState::kDemoRoomId});
  ASSERT_TRUE(site_.waitFor([&] { return !log_->deliveries.empty(); }));
  EXPECT_EQ(hudText(), ZunoBaseLiveViewController::kPreparingText);
  clock_.advance(0.5);
  EXPECT_TRUE(room_->hasTornDown());
  EXPECT_EQ(dismissals_, 1);
}

TEST_F(PortraitRoomTest, ACloseFromElsewhereEndsTheRoomItsOwnWay) {
  aCloseFromElsewhereEndsTheRoomItsOwnWay();
}

TEST_F(PortraitRoomTest, APreparingAnsweringTheRoomsOwnCloseChangesNothing) {
  aPreparingAnsweringTheRoomsOwnCloseChangesNothing();
}

}  // namespace
