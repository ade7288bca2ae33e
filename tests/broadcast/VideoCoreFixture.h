/*
 * Fixture for the shared ZunoLiveVideoCore with no capture devices and no reconnects. FakePreview
 * records the width and count of frames shown to it; StateLog records the connection states and
 * whether every one of them came on the main thread. SetUp sets session options and providers
 * before registering the delegate, and TearDown releases the core, clears the static providers and
 * drains the main queue, so the shared instance carries nothing into the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <thread>

#include "broadcast/ZunoLiveVideoCore.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

// A preview view of a given size that counts the pictures it is shown.
class FakePreview : public media::PreviewTarget {
 public:
  explicit FakePreview(gfx::Size size) : size_(size) {}
  gfx::Size previewSize() const override { return size_; }
  void displayFrame(const media::VideoFrame& frame) override {
    width = frame.width();
    ++frames;
  }
  gfx::Size size_;
  // Atomic so frames counted by displayFrame can be read from the test's thread.
  std::atomic<int> width{0};
  std::atomic<int> frames{0};
};

class StateLog : public LIVEVCSessionDelegate {
 public:
  void LiveConnectionStatusChanged(uint64_t state) override {
    // Sticks at false once any single state arrives off the main thread.
    onMain = onMain && base::RunLoop::isMainThread();
    states.push_back(int(state));
  }
  bool last(int s) const { return !states.empty() && states.back() == s; }
  std::vector<int> states;
  bool onMain = true;
};

// The shared video core with synthetic sources, released after each test.
class VideoCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    options.reconnectCount = 0;
    ZunoLiveVideoCore::setSessionOptions(options);
    ZunoLiveVideoCore::setStatusBarOrientationProvider(nullptr);  // the application's
    vertical(false);
    core->setDelegate(log);
  }
  // A portrait or landscape broadcast, with the status bar turned to match.
  void vertical(bool on) {
    ZunoLiveVideoCore::setSettingsProvider([on] {
      ZunoLiveVideoCore::SettingsInputs in;
      in.isLiveVertical = on;
      return in;
    });
    ui::Application::shared().setStatusBarOrientation(
        on ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeRight);
  }
  void TearDown() override {
    core->LiveRelease();
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
    ZunoLiveVideoCore::setStatusBarOrientationProvider(nullptr);
    ZunoLiveVideoCore::setHudDismisser(nullptr);
    // Runs the main-queue tasks that the release posted, so none of them runs during the next
    // test.
    base::RunLoop::main().runPending();
  }
  // The default URL points at loopback port 1, where no server listens.
  bool init(std::shared_ptr<FakePreview> p,
            gfx::Size size = {480, 860},
            const std::string& url = "rtmp://127.0.0.1:1/live/key") {
    preview = std::move(p);
    return core->LiveInit(url, preview, size, 15);
  }

  std::shared_ptr<ZunoLiveVideoCore> core = ZunoLiveVideoCore::sharedinstance();
  std::shared_ptr<StateLog> log = std::make_shared<StateLog>();
  std::shared_ptr<FakePreview> preview;
};
