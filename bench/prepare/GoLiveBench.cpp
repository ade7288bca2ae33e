// Going live, from the start tap on the prepare screen to the first video packet on the wire:
// the simulator on loopback answers at once, its push address names a local nginx RTMP ingest,
// and each round taps start, waits for the portrait room's first video packet, closes the room
// and waits for the prepare screen again. Real time (the ripple of the start button included);
// skipped when nginx cannot run here.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ZunoAppNavigator.h"
#include "app/ZunoWindow.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "broadcast/ZunoPreviewCamera.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/RunLoop.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room/ZunoBaseLiveViewController.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/support/ZunoTestEnvironment.h"
#include "uikit/ProgressHUD.h"

namespace {

// Times going live end to end in real time, from the prepare screen's start tap until the session
// has sent a video frame to a local nginx ingest. waitFor runs the main run loop until its
// predicate holds or the time limit passes (15 s by default), which is why main binds that loop
// before any benchmark runs. Setup points the simulator's push address at nginx's port, opens a
// session for the demo user, sets the live config flags, and gives the kit no capture devices and
// no reconnects. Each round ends the room and returns to the prepare screen, outside the timed
// span.
bool waitFor(const std::function<bool()>& predicate, double seconds = 15) {
  return base::RunLoop::main().runUntil(predicate, seconds);
}

void BM_GoLive(benchmark::State& state) {
  // A non-empty reason means nginx cannot run here, and the benchmark is skipped with that text.
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::Reset;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  options.navigator = std::make_shared<ZunoAppNavigator>();
  ZunoTestEnvironment env(options);
  testsupport::NginxRtmpServer server;
  if (!env.siteStarted() || !server.start()) {
    state.SkipWithError("the simulator or nginx did not start");
    return;
  }
  auto& site = *env.siteState();
  auto& config = ZunoLiveConfig::sharedConfig();
  {
    std::lock_guard lock(site.mutex());
    // The push address carries the port nginx picked, so the room's push lands on this local
    // ingest.
    site.pushAddress = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live";
    site.pushProvider = "ngb";
    auto* account = site.accountByName(sitesim::SiteState::kDemoUser);
    // The demo user's new session, opened at the current time, supplies the access key the app's
    // requests use.
    config.setAccessKey(site.openSession(account->mid, static_cast<int64_t>(::time(nullptr))));
    config.setMid(std::to_string(account->mid));
  }
  config.setUsername(std::string(sitesim::SiteState::kDemoUser));
  config.setIsUserCenterGuide(true);
  config.setIsClearGuide(true);
  config.setIsLiveVertical(true);
  config.setClearType(200);
  media::LiveSessionOptions kit;
  kit.useCaptureDevices = false;
  // No reconnects, so a round measures only the first connection.
  kit.reconnectCount = 0;
  ZunoLiveVideoCore::setSessionOptions(kit);
  // The preview camera is given an empty device list.
  ZunoPreviewCamera::setDeviceProvider(
      [] { return std::vector<std::shared_ptr<media::CaptureDevice>>{}; });

  auto window = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  auto prepare = std::make_shared<ZunoPrepareViewController>();
  window->setRootViewController(prepare);
  window->makeKeyAndVisible();
  // The start tap needs the room information that the prepare screen loads.
  if (!waitFor([&] { return config.roomInfo() != nullptr; })) {
    state.SkipWithError("no room information");
    return;
  }
  for (auto _ : state) {
    // The clock starts before the tap, so the start button's ripple counts.
    const auto start = std::chrono::steady_clock::now();
    prepare->bottomView()->prepareToPlayClick({10, 10});
    std::shared_ptr<ZunoBaseLiveViewController> room;
    // The container and its room exist only after the tap, so each check looks them up again. The
    // round is done once a room exists and its session has sent at least one video frame.
    const bool sent = waitFor([&] {
      auto container =
          std::dynamic_pointer_cast<ZunoLiveViewController>(prepare->presentedViewController());
      room =
          container
              ? std::dynamic_pointer_cast<ZunoBaseLiveViewController>(container->viewController())
              : nullptr;
      auto session = ZunoLiveVideoCore::sharedinstance()->session();
      return room && session && session->sentVideoFrames() > 0;
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!sent) {
      state.SkipWithError("no video packet went out");
      return;
    }
    // Only rounds that sent a frame record a time; the teardown below is untimed.
    state.SetIterationTime(seconds);
    // End the room, wait for the dismissal, leave the end view and drop the HUD, so the next tap
    // starts from the prepare screen.
    room->endFromAnchorOrNetwork();
    waitFor([&] { return !prepare->presentedViewController(); });
    if (auto end = prepare->endView()) {
      end->backBtnClick();
      waitFor([&] { return !end->superview(); });
    }
    ProgressHUD::dismissWithoutAnimation();
  }
  // The static device provider is cleared so it does not outlive this benchmark.
  ZunoPreviewCamera::setDeviceProvider(nullptr);
}
BENCHMARK(BM_GoLive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  base::RunLoop::main().bindToCurrentThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
