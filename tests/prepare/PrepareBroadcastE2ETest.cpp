// The whole road of a portrait broadcast in real time: log in, land on the prepare screen, tap
// start, the site's push address names a local nginx RTMP ingest, the portrait room publishes for a
// few seconds, ends, and the end figures come back to the prepare screen; the recording is H.264
// at the scene type's size with AAC.
#include <gtest/gtest.h>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "live_container/ZunoLiveViewController.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room/ZunoBaseLiveViewController.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/platform/media/StreamFacts.h"

namespace {

using sitesim::SiteState;

TEST(PrepareBroadcastE2ETest, APortraitBroadcastFromLoginToTheEndFigures) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  ZunoShellTestSite site(/*captchaOnEveryLogin=*/false);
  ASSERT_TRUE(site.started()) << site.error();
  testsupport::NginxRtmpServer server;
  ASSERT_TRUE(server.start()) << server.errorLog();
  {
    std::lock_guard lock(site.state().mutex());
    site.state().pushAddress = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live";
    site.state().pushProvider = "ngb";
  }
  media::LiveSessionOptions kit;
  kit.useCaptureDevices = false;
  kit.reconnectCount = 0;
  ZunoLiveVideoCore::setSessionOptions(kit);
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setIsUserCenterGuide(true);
  config.setIsClearGuide(true);
  config.setIsLiveVertical(true);
  config.setClearType(200);  // 人物: 480 x 860

  auto window = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  auto login = std::make_shared<ZunoLoginViewController>();
  window->setRootViewController(login);
  window->makeKeyAndVisible();
  login->userNameTextfield()->setText(SiteState::kDemoUser);
  login->passwordTextfield()->setText(SiteState::kDemoPassword);
  login->usernameDidChange();
  login->loginBtn();
  std::shared_ptr<ZunoPrepareViewController> prepare;
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    prepare =
        std::dynamic_pointer_cast<ZunoPrepareViewController>(login->presentedViewController());
    return prepare && config.roomInfo() != nullptr;
  }));

  prepare->bottomView()->prepareToPlayClick({10, 10});
  std::shared_ptr<ZunoBaseLiveViewController> room;
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    auto container =
        std::dynamic_pointer_cast<ZunoLiveViewController>(prepare->presentedViewController());
    room = container
               ? std::dynamic_pointer_cast<ZunoBaseLiveViewController>(container->viewController())
               : nullptr;
    return room != nullptr;
  })) << "no room after the start tap";
  {
    std::lock_guard lock(site.state().mutex());
    EXPECT_EQ(config.rtmpUrl(),
              server.url(site.state().roomById(SiteState::kDemoRoomId)->streamKey));
  }
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] {
        auto session = ZunoLiveVideoCore::sharedinstance()->session();
        return session && session->sentMediaMs() >= 3000;
      },
      20))
      << server.errorLog();

  // Fans and points gained during the broadcast: the second figures carry them to the end
  // view, after the room and the container have left the screen.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return room->startScoreKnown(); }));
  {
    std::lock_guard lock(site.state().mutex());
    auto& live = *site.state().roomById(SiteState::kDemoRoomId);
    live.fans += 3;
    live.points = std::to_string(base::Value(live.points).intValue() + 40);
  }
  room->endFromAnchorOrNetwork();
  room.reset();
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return prepare->endView() != nullptr && !prepare->presentedViewController(); }));
  auto end = prepare->endView();
  EXPECT_EQ(end->timeLbl()->text().substr(0, 6), "00:00:");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return end->figureText(611) == "3"; }))
      << end->figureText(611);
  EXPECT_EQ(end->figureText(612), "40");
  // The room was opened once and closed once on the site.
  std::vector<std::string> statuses;
  for (const auto& request : site.http().requestsTo("/live/assistant/live_status_mng")) {
    for (const auto& [key, value] : request.query) {
      if (key == "status")
        statuses.push_back(value);
    }
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"1", "0"}));

  server.stop();
  const auto files = server.recordings();
  ASSERT_EQ(files.size(), 1u);
  const auto facts = testsupport::probeStream(files[0]);
  EXPECT_EQ(facts.videoCodec, "h264");
  EXPECT_EQ(facts.width, 480);
  EXPECT_EQ(facts.height, 860);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_GE(facts.lastVideo - facts.firstVideo, 2.5);
}

}  // namespace
