// A landscape broadcast from the room to a local nginx RTMP ingest, in real time: viewer counts
// and gifts arrive, the anchor puts a topic on the picture, the server cuts the room off, and the
// room stops the push, closes the room on the site, shows the cut-off tip and delivers the end
// figures twice. The recording shows the topic from the moment it was chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "broadcast/ZunoLiveVideoCore.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPrepareDefaults.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "room/ZunoHLiveViewController.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/platform/media/StreamFacts.h"
#include "tests/room/RoomTestSite.h"
#include "tests/room/WatermarkInPicture.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ZunoImageAlertView.h"

namespace {

using sitesim::SiteState;

bool waitFor(const std::function<bool()>& predicate, double seconds) {
  return base::RunLoop::main().runUntil(predicate, seconds);
}

int64_t sentMediaMs() {
  auto session = ZunoLiveVideoCore::sharedinstance()->session();
  return session ? session->sentMediaMs() : 0;
}

uint64_t sentVideoFrames() {
  auto session = ZunoLiveVideoCore::sharedinstance()->session();
  return session ? session->sentVideoFrames() : 0;
}

TEST(LandscapeBroadcastE2ETest, ViewersGiftsAndACutOffEndTheBroadcastOnce) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  ZunoTestEnvironment env(broadcastOptions());
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::NginxRtmpServer server;
  ASSERT_TRUE(server.start()) << server.errorLog();

  ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
  prepareAnchor(*env.siteState(), server.url("room"), false);
  auto& config = ZunoLiveConfig::sharedConfig();
  {
    std::lock_guard lock(env.siteState()->mutex());
    env.siteState()->topics = {"户外直播"};
  }

  auto window = env.makeKeyWindow();
  auto room = ZunoHLiveViewController::make();
  auto item = std::make_shared<ZunoLiveItem>();
  item->room_id = config.liveRoomId();
  room->setLiveItem(item);
  room->view()->setFrame(window->bounds());
  window->addSubview(room->view());
  auto log = std::make_shared<FigureLog>();
  room->setDelegate(log);
  room->addBaseNotifications();
  int dismissals = 0;
  room->setDismissHandler([&] { ++dismissals; });

  ASSERT_TRUE(
      waitFor([&] { return room->stateView()->connectStateLbl()->text() == "正在直播"; }, 15))
      << server.errorLog();
  for (int32_t count : {12, 15300, 40})
    roomConnectionReceives(*room, ZunoViewerCount{count});
  roomConnectionReceives(*room, ZunoGiftMessage{base::Value::dictionary(
                                    {{"cmd", "SEND_GIFT"},
                                     {"data", base::Value::dictionary({{"giftName", "飞机"},
                                                                       {"num", 1},
                                                                       {"super", 0},
                                                                       {"uname", "观众"},
                                                                       {"giftId", 3},
                                                                       {"price", 1000},
                                                                       {"rcost", 10},
                                                                       {"uid", 7}})}})});
  // The anchor picks a hot topic with the tool bar's topic button.
  ASSERT_TRUE(waitFor([&] { return sentMediaMs() >= 1500; }, 15));
  auto topicButton = room->horiBarView()->button(ZunoLiveToolBarView::kTopicTag);
  topicButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  auto picker = room->topicView();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(waitFor([&] { return picker->topicArray().size() == 1; }, 10));
  picker->tableView()->layoutIfNeeded();
  picker->didSelectRow(*picker->tableView(), {0, 0});
  const int64_t topicAtMs = sentMediaMs();
  const uint64_t framesAtTopic = sentVideoFrames();
  auto mark = room->waterMarkView();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->topicStr(), "户外直播");
  const gfx::Rect markFrame = mark->frame();
  // Pictures worked on before the topic may still be queued for sending when it is chosen (the
  // queue holds at most a second of them): three seconds of pictures sent after it hold two
  // that were worked on after it, however long a loaded machine takes to send them.
  ASSERT_TRUE(waitFor([&] { return sentVideoFrames() >= framesAtTopic + 3 * 25; }, 30));
  roomConnectionReceives(
      *room, ZunoCuttingOff{{base::Value::dictionary({{"cmd", "CUT_OFF"}, {"msg", "测试切断"}})}});
  ASSERT_TRUE(waitFor([&] { return log->deliveries.size() >= 2; }, 10));
  ASSERT_TRUE(room->hasTornDown());
  EXPECT_EQ(log->deliveries[0].viewer, "1.5万");
  EXPECT_EQ(log->deliveries[0].time.substr(0, 6), "00:00:");
  auto tip = std::dynamic_pointer_cast<ZunoImageAlertView>(
      window->viewWithTag(ZunoHLiveViewController::kCutOffTipType));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->message(), ZunoPrepareDefaults::liveCutDownTipWithReason("测试切断"));
  size_t closes = 0;
  for (const auto& request : env.http().requestsTo("/live/assistant/live_status_mng")) {
    for (const auto& [key, value] : request.query) {
      if (key == "status" && value == "0")
        ++closes;
    }
  }
  EXPECT_EQ(closes, 1u);
  EXPECT_EQ(dismissals, 0) << "the room waits under the tip";
  tip->closeLiveClick();
  EXPECT_EQ(dismissals, 1);

  room->removeBaseNotifications();
  server.stop();
  const auto files = server.recordings();
  ASSERT_FALSE(files.empty());
  const auto facts = testsupport::probeStream(files[0]);
  EXPECT_EQ(facts.videoCodec, "h264");
  EXPECT_EQ(facts.width, 860);
  EXPECT_EQ(facts.height, 480);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_GE(facts.lastVideo - facts.firstVideo, 2.5);

  const double lastBefore = (topicAtMs - 1000) / 1000.0;
  std::vector<std::vector<uint8_t>> before;
  for (double at : {0.2, (0.2 + lastBefore) / 2, lastBefore}) {
    before.push_back(testsupport::decodeFrameI420(files[0], at));
    ASSERT_EQ(before.back().size(), size_t(860 * 480 * 3 / 2)) << at;
  }
  const auto after = testsupport::decodeFramesI420(files[0], topicAtMs / 1000.0, 5, 860, 480);
  roomtest::expectWatermarkOnlyAfter(before, after, 860, markFrame);
}

}  // namespace
