#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "broadcast/ZunoLiveVideoCore.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/platform/media/NginxRtmpServer.h"

// What a window test's broadcasts publish to: a local nginx ingest that the site's push
// addresses point at, and the kit publishing its synthetic picture and tone (no capture device,
// no reconnection). The kit's options go back to their defaults with the object. Main thread
// only.
class WindowIngest {
 public:
  explicit WindowIngest(ZunoShellTestSite& site) {
    if (!server_.start())
      return;
    std::lock_guard lock(site.state().mutex());
    site.state().rtmpIngest = "rtmp://127.0.0.1:" + std::to_string(server_.port()) + "/live";
    media::LiveSessionOptions kit;
    kit.useCaptureDevices = false;
    kit.reconnectCount = 0;
    ZunoLiveVideoCore::setSessionOptions(kit);
    started_ = true;
  }
  ~WindowIngest() { ZunoLiveVideoCore::setSessionOptions({}); }
  WindowIngest(const WindowIngest&) = delete;
  WindowIngest& operator=(const WindowIngest&) = delete;

  bool started() const { return started_; }
  testsupport::NginxRtmpServer& server() { return server_; }

 private:
  testsupport::NginxRtmpServer server_;
  bool started_ = false;
};

// A window test that broadcasts: skipped where the window tests cannot run or nginx with its RTMP
// module is missing; otherwise its site simulator (`site`) and an ingest it points the push at
// (`ingest`) are up for the whole test.
class BroadcastWindowTest : public windowtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped())
      return;
    if (const std::string why = testsupport::NginxRtmpServer::unavailableReason(); !why.empty())
      GTEST_SKIP() << why;
    site_ = std::make_unique<ZunoShellTestSite>();
    ASSERT_TRUE(site_->started()) << site_->error();
    ingest_ = std::make_unique<WindowIngest>(*site_);
    ASSERT_TRUE(ingest_->started()) << ingest_->server().errorLog();
  }

  ZunoShellTestSite& site() { return *site_; }
  WindowIngest& ingest() { return *ingest_; }

 private:
  std::unique_ptr<ZunoShellTestSite> site_;
  std::unique_ptr<WindowIngest> ingest_;
};
