/*
 * Drives the landscape room through the fixture: static layout and touch rules first, then the
 * room opened live with a manual clock, where each test feeds server commands, reachability and
 * app notifications, taps or call states and checks the HUD, tips, figure deliveries, close
 * requests and dismissals. The fixture's log records each figures delivery, and `dismissals_`
 * counts dismissals. Clock advances fire timed steps such as the 0.3 s wait before dismissal.
 * `site_.waitFor` waits in real time for the simulated site's replies. A predicate that always
 * returns false just lets 0.3 s or 1 s pass, so that a late extra request would show up before the
 * counts are checked.
 */
#include <gtest/gtest.h>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoPrepareDefaults.h"
#include "service/ZunoReachability.h"
#include "tests/room/LandscapeRoomFixture.h"
#include "tests/support/ReferencePicture.h"
#include "uikit/ProgressHUD.h"

namespace {

using namespace landscapetest;

// Outdoor gets 1280×720 and Person gets 860×480. A missing scene falls back to Person's size.
// Vertical swaps width and height, so Outdoor vertical is 720×1280.
TEST(RoomBaseRulesTest, VideoSizeByScene) {
  struct Case {
    std::optional<ZunoSceneType> scene;  // none: unset, or a number that names no scene
    bool vertical;
    gfx::Size size;
  };
  const Case cases[] = {{ZunoSceneType::Outdoor, false, {1280, 720}},
                        {ZunoSceneType::Outdoor, true, {720, 1280}},
                        {ZunoSceneType::Person, true, {480, 860}},
                        {ZunoSceneType::Person, false, {860, 480}},
                        {std::nullopt, true, {480, 860}},
                        {std::nullopt, false, {860, 480}}};
  for (const auto& c : cases)
    EXPECT_EQ(ZunoBaseLiveViewController::liveVideoSize(c.scene, c.vertical), c.size);
}

// The filter matches exact names only: "Label" and "Button" are refused, while "LabelX" and the
// lower-case "button" are accepted.
TEST(RoomBaseRulesTest, TouchFilterByExactClassName) {
  for (const char* name : {"TableViewCellContentView", "Label", "ZunoLiveSearchBarView",
                           "SearchBar", "ImageView", "Button", "Slider"})
    EXPECT_FALSE(ZunoBaseLiveViewController::touchFilterAccepts(name)) << name;
  for (const char* name :
       {"View", "ZunoKeywordViewCell", "ZunoLiveEndView", "ZunoGiftLabel", "LabelX", "button"})
    EXPECT_TRUE(ZunoBaseLiveViewController::touchFilterAccepts(name)) << name;
}

TEST(RoomBaseRulesTest, StatusBarInsetByScreen) {
  // With the flag set, a 480-wide screen gets 100 and a 667-wide one 150.
  EXPECT_DOUBLE_EQ(ZunoHLiveViewController::stateViewInset({480, 320}, true), 100);
  EXPECT_DOUBLE_EQ(ZunoHLiveViewController::stateViewInset({667, 375}, true), 150);
  // The 736-wide screen scales the 667-wide inset by 1472/1334, which is twice 736 over twice 667,
  // about 165.5.
  EXPECT_NEAR(ZunoHLiveViewController::stateViewInset({736, 414}, true), 150 * 1472.0 / 1334, 1e-9);
  // With the flag cleared, even the 480-wide screen gets 150.
  EXPECT_DOUBLE_EQ(ZunoHLiveViewController::stateViewInset({480, 320}, false), 150);
}

TEST_F(LandscapeRoomTest, StartsTheStreamAnswersTheCoreAndClearsTheTopic) {
  // A leftover topic from an earlier broadcast; opening the room must clear it to the empty
  // string.
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string("旧话题"));
  open();
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().currentLiveTopic(), std::string());
  EXPECT_EQ(room_->roomLiveID(), SiteState::kDemoRoomId);
  EXPECT_EQ(room_->danmakuServerPath(), "");
  EXPECT_TRUE(room_->danmakuServerPort().isNull());
  ASSERT_TRUE(room_->liveCore());
  // The core's preview is the room's bottom subview, so every overlay draws above the camera
  // picture.
  EXPECT_EQ(room_->view()->subviews().front(), room_->liveCore()->view());
  EXPECT_EQ(ZunoLiveVideoCore::sharedinstance()->rtmpUrl(), silentIngest());
  ZunoLiveConfig::sharedConfig().setClearType(201);
  // Changing the clear type after start must not change the size the stream already started with.
  EXPECT_EQ(room_->startedVideoSize(), (gfx::Size{860, 480})) << "what the stream started with";
}

// The box scales to half within 0.2 s. A second tap at 0.4 s does not restart the hide, so the box
// is hidden at 0.71 s, counted from the first tap. The scale is back to 1 afterwards.
TEST_F(LandscapeRoomTest, TheFocusBoxShrinksThenHidesHalfASecondLater) {
  open();
  auto box = room_->focusBox();
  EXPECT_TRUE(box->isHidden());
  room_->runBoxAnimationOnView(box, {100, 120});
  EXPECT_FALSE(box->isHidden());
  EXPECT_EQ(box->center(), (gfx::Point{100, 120}));
  clock_.advance(0.2);
  EXPECT_DOUBLE_EQ(box->transform().a, 0.5);
  clock_.advance(0.2);
  room_->runBoxAnimationOnView(box, {300, 200});  // a second tap 0.4 s after the first
  clock_.advance(0.31);
  EXPECT_TRUE(box->isHidden()) << "the first cycle's hide fires 0.7 s after the first tap";
  clock_.advance(0.5);
  EXPECT_DOUBLE_EQ(box->transform().a, 1.0);
}

// The viewer figure is the peak, 15300 shown as "1.5万", not the last count 9. The time is the 62 s
// from push status 2 to the stop, shown as 00:01:02. The first delivery comes at once with no
// gain. The second comes after the site's reply and carries the 1000 and 300 given to `gain`.
TEST_F(LandscapeRoomTest, TheStopDeliversFiguresClosesTheRoomAndDismissesOnce) {
  open();
  gain(1000, 300);
  receive(ZunoViewerCount{5});
  receive(ZunoViewerCount{15300});
  receive(ZunoViewerCount{9});
  clock_.advance(0);
  EXPECT_EQ(room_->stateView()->watchLbl()->text(), "9人");
  room_->LiveConnectionStatusChanged(2);
  clock_.advance(62);
  room_->endFromAnchorOrNetwork();
  ASSERT_EQ(log_->deliveries.size(), 1u);
  EXPECT_EQ(log_->deliveries[0].time, "00:01:02");
  EXPECT_EQ(log_->deliveries[0].viewer, "1.5万");
  EXPECT_EQ(log_->deliveries[0].fans, 0);
  EXPECT_EQ(hudText(), ZunoHLiveViewController::kClosingText);
  // Dismissal falls between 0.29 s and 0.31 s after the stop, so it is scheduled at 0.3 s.
  clock_.advance(0.29);
  EXPECT_EQ(dismissals_, 0);
  clock_.advance(0.02);
  EXPECT_EQ(dismissals_, 1);
  EXPECT_FALSE(room_->stateView()) << "the status bar goes with the anchor's stop";
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_EQ(log_->deliveries[1].fans, 1000);
  EXPECT_EQ(log_->deliveries[1].rcost, 300);
  ASSERT_TRUE(site_.waitFor([&] { return closeRoomCalls() == 1; }));
  EXPECT_EQ(endReports(), 1u);
}

// A stop and a CUT_OFF within the 0.3 s before teardown: one close request, one end report, one
// pair of deliveries, one dismissal.
TEST_F(LandscapeRoomTest, OnlyTheFirstEndPathEndsTheBroadcast) {
  // The stop comes first. The three commands, the network loss, the foreground check and a second
  // stop that arrive afterwards must each find the broadcast already ending.
  open();
  room_->endFromAnchorOrNetwork();
  receive(roomCommand<ZunoCuttingOff>("违规"));
  receive(roomCommand<ZunoLockingRoom>(""));
  receive(roomCommand<ZunoWebLiveRoomCutOff>(""));
  clock_.advance(0.1);
  room_->checkLiveNetwork(net::ReachabilityStatus::None);
  room_->applicationWillEnterForeground();
  EXPECT_FALSE(window_->viewWithTag(ZunoHLiveViewController::kNetworkTipTag)) << "no tip";
  EXPECT_FALSE(window_->viewWithTag(ZunoHLiveViewController::kCutOffTipType));
  clock_.advance(0.3);
  room_->endFromAnchorOrNetwork();
  clock_.advance(1);
  ASSERT_TRUE(waitForDeliveries(2));
  // Waits 0.3 s so that any duplicate delivery or request would arrive before the counts are
  // checked.
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_EQ(log_->deliveries.size(), 2u);
  EXPECT_EQ(closeRoomCalls(), 1u);
  EXPECT_EQ(endReports(), 1u);
  EXPECT_EQ(dismissals_, 1);
}

// A cut-off tears down at once but keeps the room and status bar under its tip without the closing
// HUD. The stop that follows adds no second close or end report. Only pressing the tip dismisses.
TEST_F(LandscapeRoomTest, ACutOffFirstWinsOverALaterStop) {
  open();
  receive(roomCommand<ZunoCuttingOff>("违规"));
  clock_.advance(0);
  ASSERT_TRUE(room_->hasTornDown()) << "torn down at once";
  EXPECT_EQ(dismissals_, 0) << "the room stays under the tip";
  ASSERT_TRUE(room_->stateView()) << "the status bar stays";
  EXPECT_FALSE(room_->stateView()->stopwatch().ticking());
  EXPECT_NE(hudText(), ZunoHLiveViewController::kClosingText);
  room_->endFromAnchorOrNetwork();
  room_->LiveConnectionStatusChanged(2);  // a late push state restores nothing
  clock_.advance(1);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_EQ(closeRoomCalls(), 1u);
  EXPECT_EQ(endReports(), 1u);
  auto tip = std::dynamic_pointer_cast<ZunoImageAlertView>(
      window_->viewWithTag(ZunoHLiveViewController::kCutOffTipType));
  ASSERT_TRUE(tip);
  // The tip carries the same reason-bearing text the prepare screen builds.
  EXPECT_EQ(tip->message(), ZunoPrepareDefaults::liveCutDownTipWithReason("违规"));
  tip->closeLiveClick();
  EXPECT_EQ(dismissals_, 1);
}

// PREPARING shows its HUD and dismisses 0.5 s later. ROOM_LOCK and CUT_OFF tear down at once and
// wait under a tip until it is pressed. Each case delivers figures first, with zero fans.
TEST_F(LandscapeRoomTest, ServerCommandTable) {
  struct Case {
    const char* command;
    ZunoRoomEvent event;
    double dismissAfter;  // < 0: stays under a tip until pressed
    int64_t tipType;
    const char* hud;
    std::string message;  // of the tip
  };
  // The room shows the same lock and cut-off texts as the prepare screen, support contact and
  // all.
  const Case cases[] = {
      {"PREPARING", roomCommand<ZunoWebLiveRoomCutOff>("x"), 0.5, 0,
       ZunoHLiveViewController::kPreparingText, ""},
      {"ROOM_LOCK", roomCommand<ZunoLockingRoom>("x"), -1, ZunoHLiveViewController::kLockTipType,
       "", ZunoPrepareDefaults::alertMessageDict().at(ZunoTipType::Lock)},
      {"CUT_OFF", roomCommand<ZunoCuttingOff>("x"), -1, ZunoHLiveViewController::kCutOffTipType, "",
       ZunoPrepareDefaults::liveCutDownTipWithReason("x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Each iteration opens a fresh room, so the HUD, the log and the dismissal count are reset. At
    // the end of the loop, the previous room's notifications and view are removed so it cannot
    // answer the next case's events.
    ProgressHUD::dismissWithoutAnimation();
    log_->deliveries.clear();
    dismissals_ = 0;
    open();
    receive(c.event);
    clock_.advance(0);
    ASSERT_FALSE(log_->deliveries.empty()) << "figures first";
    EXPECT_EQ(log_->deliveries[0].fans, 0);
    EXPECT_EQ(hudText(), c.hud);
    // The step checks 0.01 s before the deadline and 0.01 s after it, so the teardown is pinned to
    // `dismissAfter`.
    if (c.dismissAfter > 0) {
      clock_.advance(c.dismissAfter - 0.01);
      EXPECT_FALSE(room_->hasTornDown());
      clock_.advance(0.02);
      EXPECT_TRUE(room_->hasTornDown());
      EXPECT_EQ(dismissals_, 1);
    } else {
      EXPECT_TRUE(room_->hasTornDown());
      auto tip = std::dynamic_pointer_cast<ZunoImageAlertView>(window_->viewWithTag(c.tipType));
      ASSERT_TRUE(tip);
      EXPECT_EQ(tip->message(), c.message);
      EXPECT_EQ(dismissals_, 0);
      tip->closeLiveClick();
      EXPECT_EQ(dismissals_, 1);
      tip->removeFromSuperview();
    }
    clock_.advance(1);
    ASSERT_TRUE(waitForDeliveries(2));
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
  }
}

// A status of -1 shows nothing and 0 shows the no-network tip. Later statuses change neither its
// text nor its presence. Only pressing the tip ends the room: the first delivery comes at once and
// the dismissal after 0.3 s.
TEST_F(LandscapeRoomTest, ReachabilityTable) {
  open();
  auto tip = [&] {
    return std::dynamic_pointer_cast<ZunoImageAlertView>(
        window_->viewWithTag(ZunoHLiveViewController::kNetworkTipTag));
  };
  auto status = [](int64_t value) {
    base::NotificationCenter::defaultCenter().post(
        ZunoLiveNetworkReachabilityDidChangeNotification, nullptr,
        base::Value::dictionary({{ZunoNetworkReachabilityStatusKey, value}}));
  };
  status(-1);
  clock_.advance(0);
  EXPECT_FALSE(tip());
  status(0);
  clock_.advance(0);
  ASSERT_TRUE(tip());
  EXPECT_EQ(tip()->message(), ZunoHLiveViewController::kNoNetworkText);
  status(1);  // a second loss leaves the first tip
  clock_.advance(0);
  EXPECT_EQ(tip()->message(), ZunoHLiveViewController::kNoNetworkText);
  status(2);  // Wi-Fi reconnects at once; the tip stays
  clock_.advance(0);
  EXPECT_TRUE(tip());
  EXPECT_TRUE(log_->deliveries.empty());
  tip()->closeLiveClick();  // "关闭直播"
  EXPECT_EQ(log_->deliveries.size(), 1u);
  clock_.advance(0.31);
  EXPECT_EQ(dismissals_, 1);
  ASSERT_TRUE(waitForDeliveries(2));
}

// On mobile data, the tip's button goes on with the broadcast: nothing ends and no figures are
// delivered, even a second later.
TEST_F(LandscapeRoomTest, MobileDataTipOffersToGoOn) {
  open();
  room_->checkLiveNetwork(net::ReachabilityStatus::WWAN);
  auto tip = std::dynamic_pointer_cast<ZunoImageAlertView>(
      window_->viewWithTag(ZunoHLiveViewController::kNetworkTipTag));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->message(), ZunoPrepareDefaults::liveNetworkViaWWAN());
  EXPECT_EQ(tip->titleArray(), (std::vector<std::string>{"关闭直播", "继续直播"}));
  tip->closeLiveClick();  // "继续直播"
  EXPECT_FALSE(room_->hasEnded());
  clock_.advance(1);
  EXPECT_TRUE(log_->deliveries.empty());
}

// Only status 0 from the live-status check ends the room. The wait is 10 s where an end is
// expected, and only 0.5 s where nothing should arrive.
TEST_F(LandscapeRoomTest, ForegroundStatusTable) {
  struct Case {
    int64_t status;
    bool ends;
  };
  for (const Case c : {Case{1, false}, Case{7, false}, Case{0, true}}) {
    SCOPED_TRACE(c.status);
    log_->deliveries.clear();
    open();
    site_.http().script("GET", "/live/mhand/Assistant/getRoomLiveStatus",
                        JsonEnvelope::ok({{"status", c.status}}).reply());
    post(ui::kApplicationWillEnterForegroundNotification);
    clock_.advance(0);
    site_.waitFor([&] { return !log_->deliveries.empty(); }, c.ends ? 10 : 0.5);
    EXPECT_EQ(room_->hasEnded(), c.ends);
    room_->removeBaseNotifications();
    room_->view()->removeFromSuperview();
    clock_.advance(1);
  }
  // A failed check shows the server's message and leaves the room live.
  open();
  site_.http().script("GET", "/live/mhand/Assistant/getRoomLiveStatus",
                      JsonEnvelope::error(-500, "服务繁忙").reply());
  room_->applicationWillEnterForeground();
  ASSERT_TRUE(site_.waitFor([] { return hudText() == "服务繁忙"; }));
  EXPECT_FALSE(room_->hasEnded());
}

// Repeated and mixed call states, then two become-active posts, must still produce exactly one
// live-status request.
TEST_F(LandscapeRoomTest, AnIncomingCallChecksOnceWhenActiveAgain) {
  open();
  for (auto state : {media::CallState::Incoming, media::CallState::Incoming,
                     media::CallState::Dialing, media::CallState::Connected})
    calls_->callback(state);
  clock_.advance(0);
  site_.http().clearRequests();
  post(ui::kApplicationDidBecomeActiveNotification);
  post(ui::kApplicationDidBecomeActiveNotification);
  ASSERT_TRUE(site_.waitFor(
      [&] { return !site_.http().requestsTo("/live/mhand/Assistant/getRoomLiveStatus").empty(); }));
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_EQ(site_.http().requestsTo("/live/mhand/Assistant/getRoomLiveStatus").size(), 1u);
}

// With room info failing, no start score is known, so the second delivery counts zero fans and
// zero rcost rather than a negative or unknown gain.
TEST_F(LandscapeRoomTest, WithoutStartFiguresNothingCountsAsGained) {
  site_.http().script("GET", "/live/assistant/getRoomInfo", JsonEnvelope::error(-1, "x").reply());
  open(false);
  site_.waitFor([] { return false; }, 0.3);
  EXPECT_FALSE(room_->startScoreKnown());
  room_->endFromAnchorOrNetwork();
  clock_.advance(0.31);
  ASSERT_TRUE(waitForDeliveries(2));
  EXPECT_EQ(log_->deliveries[1].fans, 0);
  EXPECT_EQ(log_->deliveries[1].rcost, 0);
}

// The stored toggles are applied when push status 2 arrives, not at open: mute, beauty at the
// stored level, and the lock that hides the close button. Unlocking removes 149 from the stored
// array and shows the button again.
TEST_F(LandscapeRoomTest, PushingReappliesTheSavedToggles) {
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setBarStateArray(base::Value::array({149, 150, 151, 152}));
  config.setBeautyNum(0.5);
  open();
  room_->LiveConnectionStatusChanged(2);
  clock_.advance(0);
  auto video = ZunoLiveVideoCore::sharedinstance();
  EXPECT_TRUE(video->mute());
  EXPECT_TRUE(video->beautyFace());
  EXPECT_NEAR(video->beautyLevel(), 0.5, 1e-6);
  EXPECT_TRUE(room_->closeLiveBtn()->isHidden()) << "locked";
  room_->screenLockBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(config.barStateArray(), base::Value::array({150, 151, 152}));
  EXPECT_FALSE(room_->closeLiveBtn()->isHidden());
}

// The toast needs music playing, and of the two reasons only 1 shows it; reason 2 shows nothing.
// The music keeps playing through the toast.
TEST_F(LandscapeRoomTest, HeadphonesWhileMusicPlaysShowTheToast) {
  open();
  auto reason = [](int64_t value) {
    return base::Value::dictionary(
        {{media::AudioSession::kRouteChangeReasonKey, base::Value(value)}});
  };
  room_->outputDeviceChanged(reason(1));
  EXPECT_NE(hudText(), ZunoBaseLiveViewController::kHeadphoneTip) << "no music playing";
  // A song of the music folder playing: plugging in shows the toast, pulling out does not.
  const auto folder = env_.path() / "Music";
  // A real file in a temporary music folder, so the player has something to play.
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(testsupport::sourceDir() / "tests/room/tone.wav", folder / "tone.wav");
  media::MusicLibrary::setLibraryDirectory(folder);
  auto& music = ZunoMusicPlayer::sharedMusicManager();
  music.initMusicPlayer();
  music.play();
  ASSERT_TRUE(music.isPlaying());
  room_->outputDeviceChanged(reason(2));
  EXPECT_NE(hudText(), ZunoBaseLiveViewController::kHeadphoneTip);
  room_->outputDeviceChanged(reason(1));
  EXPECT_EQ(hudText(), ZunoBaseLiveViewController::kHeadphoneTip);
  EXPECT_TRUE(music.isPlaying()) << "the music goes on";
  // The teardown pauses and releases the player.
  room_->endFromAnchorOrNetwork();
  clock_.advance(0.31);
  EXPECT_FALSE(music.isPlaying());
  EXPECT_FALSE(music.musicPlayer());
  EXPECT_TRUE(room_->liveCore()->delegate().expired()) << "the core dropped the room";
  media::MusicLibrary::setLibraryDirectory({});
}

// Two messages for the same gift, counts 9 then 10, end up as a single "x10" row. The message
// whose third argument is non-zero goes to the combo table. The helper skips rows with an empty
// name.
TEST_F(LandscapeRoomTest, GiftsGoToTheStripTheComboRowsOrTheGiftRows) {
  open();
  room_->didReceiveGift(giftMessage("辣条", 9, 0));
  room_->didReceiveGift(giftMessage("辣条", 10, 0));
  room_->didReceiveGift(giftMessage("飞机", 1, 3));
  clock_.advance(1);
  auto real = [](const std::shared_ptr<ZunoGiftTableView>& table) {
    std::vector<std::string> names;
    for (const auto& model : table->dataArray())
      if (!ZunoGiftModel::text(model->giftName).empty())
        names.push_back(ZunoGiftModel::text(model->giftName) + "x" +
                        ZunoGiftModel::text(model->num));
    return names;
  };
  EXPECT_EQ(real(room_->giftTableView()), (std::vector<std::string>{"辣条x10"}));
  EXPECT_EQ(real(room_->comboTableView()), (std::vector<std::string>{"飞机x1"}));
}

// Builds a stand-alone fan whose buttons carry tags 149 to 153, because the action reads the
// sender's tag and selection and updates sibling buttons by tag.
TEST_F(LandscapeRoomTest, OptionFanRulesForMuteTorchAndCamera) {
  open();
  auto& config = ZunoLiveConfig::sharedConfig();
  auto video = ZunoLiveVideoCore::sharedinstance();
  auto fan = ui::View::make();
  std::map<int64_t, std::shared_ptr<ui::Button>> buttons;
  for (int64_t tag = 149; tag <= 153; ++tag) {
    buttons[tag] = ui::Button::make();
    buttons[tag]->setTag(tag);
    fan->addSubview(buttons[tag]);
  }
  // Mute without microphone permission: the tip, and mute all the same.
  ZunoLiveConfig::setMicrophonePermissionSource([] { return false; });
  buttons[150]->setSelected(true);
  room_->moreOptionAction(*buttons[150]);
  EXPECT_EQ(hudText(), ZunoHLiveViewController::kMicDeniedText);
  EXPECT_TRUE(video->mute());
  ZunoLiveConfig::setMicrophonePermissionSource(nullptr);
  // Torch with the back camera.
  config.setBarStateArray(base::Value::array({151}));
  buttons[151]->setSelected(true);
  room_->moreOptionAction(*buttons[151]);
  EXPECT_TRUE(video->torch());
  // Flip to the front: the torch button shows off while 151 stays stored; no second flip for
  // 0.5 s.
  config.setBarStateArray(base::Value::array({151, 152}));
  buttons[152]->setSelected(true);
  room_->moreOptionAction(*buttons[152]);
  EXPECT_FALSE(buttons[151]->isSelected());
  EXPECT_FALSE(buttons[152]->isEnabled());
  clock_.advance(0.5);
  EXPECT_TRUE(buttons[152]->isEnabled());
  // The torch with the front camera is refused.
  buttons[151]->setSelected(true);
  room_->moreOptionAction(*buttons[151]);
  EXPECT_EQ(hudText(), ZunoHLiveViewController::kFrontTorchText);
  EXPECT_FALSE(buttons[151]->isSelected());
  // Back to the back camera: the torch button at once, the torch itself 0.5 s later.
  video->setTorch(false);
  config.setBarStateArray(base::Value::array({151}));
  buttons[152]->setSelected(false);
  room_->moreOptionAction(*buttons[152]);
  EXPECT_TRUE(buttons[151]->isSelected());
  clock_.advance(0.5);
  EXPECT_TRUE(video->torch());
}

TEST_F(LandscapeRoomTest, ACloseFromElsewhereEndsTheRoomItsOwnWay) {
  // Runs the scenario shared through the room fixture against the landscape room.
  aCloseFromElsewhereEndsTheRoomItsOwnWay();
}

TEST_F(LandscapeRoomTest, APreparingAnsweringTheRoomsOwnCloseChangesNothing) {
  aPreparingAnsweringTheRoomsOwnCloseChangesNothing();
}

// The first-topic flag keeps the first-run guide out of the picture. The camera view is hidden
// because capture frames arrive at their own pace. The clock is advanced a fixed 3723 s, which is
// 1 h 2 min 3 s, so every run draws the same frame as the reference.
TEST_F(LandscapeRoomTest, RendersTheLandscapeRoom) {
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);  // the first-run guide has its own picture
  open();
  // The camera picture arrives from capture threads at its own pace: keep it out of the picture.
  room_->liveCore()->view()->setHidden(true);
  room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
  tellPushing();
  receive(ZunoViewerCount{15300});
  clock_.advance(3723);
  EXPECT_TRUE(testsupport::matchesReference(*window_, "tests/room/reference/landscape_room.png"));
}

}  // namespace
