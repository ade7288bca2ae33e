// A portrait broadcast from the live container to a local nginx RTMP ingest, in real time, with
// the simulator's viewer crowd on the comment connection: the anchor opens and closes every
// panel, puts a topic on the stream, and stops. The topic watermark is in the recording's
// pictures after the topic was set and not before, and both figure deliveries reach the screen
// that presented the container.
#include <gtest/gtest.h>

#include "broadcast/ZunoLiveVideoCore.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "room/ZunoVLiveViewController.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/SiteSim.h"
#include "site-sim/ViewerCrowd.h"
#include "tests/platform/media/HostileRtmpServer.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/platform/media/StreamFacts.h"
#include "tests/room/RoomTestSite.h"
#include "tests/room/WatermarkInPicture.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ZunoImageAlertView.h"

namespace {

using sitesim::SiteState;

bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
  return base::RunLoop::main().runUntil(predicate, seconds);
}

void pause(double seconds) {
  base::RunLoop::main().runUntil([] { return false; }, seconds);
}

// The live container in a window, opened as the prepare screen opens it, and its portrait room
// once the push address has arrived (null if it never came).
class PortraitBroadcast {
 public:
  explicit PortraitBroadcast(ZunoTestEnvironment& env) : window(env.makeKeyWindow()) {
    ZunoLiveViewController::setRoomMaker([](bool) -> std::shared_ptr<ZunoLiveRoomInterface> {
      return ZunoVLiveViewController::make();
    });
    container->setDelegate(prepare);
    container->view()->setFrame(window->bounds());
    window->addSubview(container->view());
    waitFor([&] {
      room = std::dynamic_pointer_cast<ZunoVLiveViewController>(container->viewController());
      return room != nullptr;
    });
    if (room)
      room->setDismissHandler([] {});
  }
  ~PortraitBroadcast() { ZunoLiveViewController::setRoomMaker(nullptr); }

  bool live() const { return room->stateView()->connectStateLbl()->text() == "正在直播"; }

  // The anchor stops: the close button, then the stop alert's confirming option.
  ::testing::AssertionResult stop() {
    room->closeLiveBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(
        window->viewWithTag(ZunoBaseLiveViewController::kStopAlertType));
    if (!alert)
      return ::testing::AssertionFailure() << "no stop alert";
    alert->optionClick();
    return ::testing::AssertionSuccess();
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<PrepareLog> prepare = std::make_shared<PrepareLog>();
  std::shared_ptr<ZunoLiveViewController> container = std::make_shared<ZunoLiveViewController>();
  std::shared_ptr<ZunoVLiveViewController> room;
};

TEST(PortraitBroadcastE2ETest, PanelsATopicInThePictureAndBothFigureDeliveries) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  ZunoTestEnvironment env(broadcastOptions());
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  std::string error;
  ASSERT_TRUE(env.sim().startCommentServers(0, 0, &error)) << error;
  testsupport::NginxRtmpServer server;
  ASSERT_TRUE(server.start()) << server.errorLog();

  ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  prepareAnchor(*env.siteState(), server.url("room"), true);
  {
    // The room meta sends the room to the second version's comment server.
    std::lock_guard lock(env.siteState()->mutex());
    env.siteState()->commentPort = env.sim().commentV2().port();
  }
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);
  env.sim().commentV2().useSampleScript();
  sitesim::ViewerCrowd crowd(env.sim().commentV2());
  crowd.start(20);

  PortraitBroadcast broadcast(env);
  ASSERT_TRUE(broadcast.room);
  const auto& window = broadcast.window;
  const auto& room = broadcast.room;
  const auto& prepare = broadcast.prepare;
  ASSERT_TRUE(waitFor([&] { return broadcast.live(); }, 15)) << server.errorLog();
  ASSERT_TRUE(waitFor([&] { return !room->stateView()->watchLbl()->text().empty(); }, 10))
      << "the crowd's viewer counts arrive";
  auto session = ZunoLiveVideoCore::sharedinstance()->session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 1000; }, 10));

  // Every panel opens from the tool bar and closes the way the anchor closes it.
  auto tool = [&](int64_t tag) {
    room->vertBarView()->button(tag)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    pause(0.6);
  };
  auto tapOutside = [&] {
    window->sendTouch(ui::TouchPhase::Began, {180, 100});
    window->sendTouch(ui::TouchPhase::Ended, {180, 100});
    pause(0.6);
  };
  auto controlsBack = [&] {
    return !room->vertBarView()->isHidden() && room->vertBarView()->alpha() == 1;
  };
  for (int64_t tag : {ZunoLiveToolBarView::kBeautyTag, ZunoLiveToolBarView::kDanmuTag}) {
    tool(tag);
    EXPECT_FALSE(room->closeDanmuSettingBtn()->isHidden());
    tapOutside();
    EXPECT_TRUE(controlsBack()) << tag;
  }
  for (int64_t tag : {ZunoLiveToolBarView::kKeywordTag, ZunoLiveToolBarView::kMusicTag}) {
    tool(tag);
    EXPECT_FALSE(controlsBack()) << tag;
    tapOutside();
    EXPECT_TRUE(controlsBack()) << tag;
  }
  tool(ZunoLiveToolBarView::kMoreTag);
  EXPECT_TRUE(room->moreView());
  tool(ZunoLiveToolBarView::kMoreTag);
  EXPECT_TRUE(waitFor([&] { return !room->moreView(); }, 2));
  room->tabVC()->showActivityView();
  pause(0.4);
  EXPECT_EQ(room->vertBarView()->alpha(), 0);
  room->tabVC()->hiddenActivityView();
  pause(0.4);
  EXPECT_TRUE(controlsBack());

  // A hot topic from the picker goes on the stream.
  tool(ZunoLiveToolBarView::kTopicTag);
  auto picker = room->topicView();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(waitFor([&] { return !picker->topicArray().empty(); }));
  picker->didSelectRow(*picker->tableView(), ui::IndexPath{0, 0});
  picker.reset();
  tapOutside();
  EXPECT_TRUE(controlsBack());
  auto mark = room->waterMarkView();
  ASSERT_TRUE(mark);
  ASSERT_EQ(ZunoLiveVideoCore::sharedinstance()->waterMarkView(), mark);
  const gfx::Rect markFrame = mark->frame();
  const double topicAt = session->sentMediaMs() / 1000.0;
  // Pictures worked on before the topic may still be queued for sending when it is chosen (the
  // queue holds at most a second of them): three seconds of pictures sent after it hold two
  // that were worked on after it, however long a loaded machine takes to send them.
  const uint64_t framesAtTopic = session->sentVideoFrames();
  ASSERT_TRUE(waitFor([&] { return session->sentVideoFrames() >= framesAtTopic + 3 * 25; }, 30));

  ASSERT_TRUE(broadcast.stop());
  ASSERT_TRUE(waitFor([&] { return prepare->deliveries.size() >= 2; }, 10));
  EXPECT_NE(prepare->deliveries[0].viewer, "0");
  EXPECT_EQ(prepare->deliveries[0].time.substr(0, 6), "00:00:");
  EXPECT_EQ(prepare->deliveries[1].viewer, prepare->deliveries[0].viewer)
      << "the gains come with the same figures";
  EXPECT_GE(prepare->deliveries[1].fans, 0);
  ASSERT_TRUE(waitFor([&] { return room->hasTornDown(); }, 5));
  crowd.stop();

  room->removeBaseNotifications();
  server.stop();
  const auto files = server.recordings();
  ASSERT_FALSE(files.empty());
  const auto facts = testsupport::probeStream(files[0]);
  ASSERT_EQ(facts.width, 480);
  ASSERT_EQ(facts.height, 860);
  const double lastBefore = topicAt - 1.0;
  std::vector<std::vector<uint8_t>> before;
  for (double at : {0.3, (0.3 + lastBefore) / 2, lastBefore}) {
    before.push_back(testsupport::decodeFrameI420(files[0], at));
    ASSERT_EQ(before.back().size(), size_t(480 * 860 * 3 / 2)) << at;
  }
  const auto after = testsupport::decodeFramesI420(files[0], topicAt, 5, 480, 860);
  roomtest::expectWatermarkOnlyAfter(before, after, 480, markFrame);
  ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
}

// The ingest goes away for longer than the kit's reconnect window (three attempts a second
// apart): the push ends in state 4 and the anchor is told at once. "继续直播" while the ingest is
// still down is refused at once, and told again. Nothing is published again until the anchor
// says "继续直播" once more; then the same address takes the stream again and a second recording
// goes on.
TEST(PortraitBroadcastE2ETest, AnIngestGoneBeyondTheReconnectWindowIsToldAndTheAnchorGoesOn) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  ZunoTestEnvironment env(broadcastOptions());
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::NginxRtmpServer server;
  ASSERT_TRUE(server.start()) << server.errorLog();

  ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  prepareAnchor(*env.siteState(), server.url("lost"), true);
  media::LiveSessionOptions kit;  // the kit's own reconnect window
  kit.useCaptureDevices = false;
  ZunoLiveVideoCore::setSessionOptions(kit);
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);
  PortraitBroadcast broadcast(env);
  ASSERT_TRUE(broadcast.room);
  const auto& window = broadcast.window;
  const auto& room = broadcast.room;
  auto live = [&] { return broadcast.live(); };
  ASSERT_TRUE(waitFor(live, 15)) << server.errorLog();
  auto session = ZunoLiveVideoCore::sharedinstance()->session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 1000; }, 10));

  server.stop();
  auto tip = [&] { return askingAlert(*window, ZunoBaseLiveViewController::kNetworkTipTag); };
  ASSERT_TRUE(waitFor([&] { return tip() != nullptr; }, 30)) << "told once the kit gives up";
  EXPECT_EQ(tip()->showImage(), "live_lose_power");
  EXPECT_EQ(room->stateView()->connectStateLbl()->text(), "没有连接");

  const auto first = tip();
  first->closeLiveClick();  // "继续直播" with the ingest still down
  ASSERT_TRUE(waitFor([&] { return tip() != nullptr; }, 10)) << "the refused push is told";
  EXPECT_NE(tip(), first);
  EXPECT_EQ(room->stateView()->connectStateLbl()->text(), "没有连接");
  ASSERT_TRUE(server.restart()) << server.errorLog();
  pause(2.5);
  EXPECT_EQ(server.recordings().size(), 1u) << "nothing published again unasked";
  EXPECT_FALSE(live());

  tip()->closeLiveClick();  // "继续直播"
  ASSERT_TRUE(waitFor(live, 15)) << server.errorLog();
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 2000; }, 15));
  EXPECT_FALSE(room->hasEnded());

  ASSERT_TRUE(broadcast.stop());
  ASSERT_TRUE(waitFor([&] { return broadcast.prepare->deliveries.size() >= 2; }, 10));
  ASSERT_TRUE(waitFor([&] { return room->hasTornDown(); }, 5));
  room->removeBaseNotifications();
  server.stop();
  const auto files = server.recordings();
  ASSERT_EQ(files.size(), 2u);
  const auto facts = testsupport::probeStream(files[1]);
  EXPECT_EQ(facts.videoCodec, "h264");
  EXPECT_TRUE(facts.firstIsKey);
  EXPECT_GE(facts.lastVideo - facts.firstVideo, 1.5) << "the stream went on after the tip";
  ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
}

// An ingest that drops the stream on the air while the network is fine: the tip says that the
// ingest cut the connection, not that the network is down, and the anchor may go on. Once the
// room has heard that the network is down, the next push that fails says so.
TEST(PortraitBroadcastE2ETest, AStreamTheIngestDropsIsToldAsSuchAndADownNetworkAsItself) {
  ZunoTestEnvironment env(broadcastOptions());
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::HostileRtmpServer::Options dropping;
  dropping.afterPublish = testsupport::HostileRtmpServer::AfterPublish::Drop;
  dropping.dropAfterMs = 500;
  testsupport::HostileRtmpServer ingest(dropping);
  ASSERT_TRUE(ingest.ok());

  ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  prepareAnchor(*env.siteState(), ingest.url("dropped"), true);  // no reconnects of the kit's
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(false);
  PortraitBroadcast broadcast(env);
  ASSERT_TRUE(broadcast.room);
  const auto& room = broadcast.room;
  auto tip = [&] {
    return askingAlert(*broadcast.window, ZunoBaseLiveViewController::kNetworkTipTag);
  };
  ASSERT_TRUE(waitFor([&] { return tip() != nullptr; }, 20));
  EXPECT_EQ(ingest.publishes(), 1);
  EXPECT_EQ(tip()->message(), "推流失败：推流服务器断开了连接");
  EXPECT_EQ(tip()->titleArray(), (std::vector<std::string>{"关闭直播", "继续直播"}));

  room->checkLiveNetwork(net::ReachabilityStatus::None);  // no second tip over the first
  const auto first = tip();
  first->closeLiveClick();  // "继续直播"
  ASSERT_TRUE(waitFor([&] { return tip() != nullptr && tip() != first; }, 20));
  EXPECT_EQ(ingest.publishes(), 2);
  EXPECT_EQ(tip()->message(), "断网惹QAQ连上网再开播吧~");
  EXPECT_FALSE(room->hasEnded());

  tip()->optionClick();  // "关闭直播"
  ASSERT_TRUE(waitFor([&] { return broadcast.prepare->deliveries.size() >= 2; }, 10));
  ASSERT_TRUE(waitFor([&] { return room->hasTornDown(); }, 5));
  room->removeBaseNotifications();
  ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
}

}  // namespace
