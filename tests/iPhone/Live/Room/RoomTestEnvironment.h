/*
 * Sets up the shared state the live room's view tests need. It makes a temporary directory the app
 * home, resets the settings, the live and player config, the application and the main screen, and
 * configures the screen to the requested size. The destructor moves the manual clock a minute on
 * and resets the same objects in reverse order before clearing the home. windowMatchesReference
 * lays a window out, snapshots it and compares the picture with an image under the source
 * directory, allowing small colour and area differences.
 */
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "service/ZunoLiveConfig.h"
#include "service/ZunoPlayerBaseConfig.h"
#include "tests/support/TestSupport.h"

// The manual clock, a fresh settings home and a screen of the given size: what the live room's
// view tests start from.
class RoomTestEnvironment {
 public:
  // clock_ and home_ are both constructed before this body runs, in that order.
  explicit RoomTestEnvironment(gfx::Size screen = {375, 667}) {
    base::AppFolders::setHome(home_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    ZunoPlayerBaseConfig::resetSharedForTesting();
    ui::Application::shared().reset();
    ui::Screen::main().reset();
    configure(screen);
  }
  ~RoomTestEnvironment() {
    // Runs while clock_ is still installed, before any shared object is reset.
    clock_.advance(60);
    ui::Application::shared().reset();
    ui::Screen::main().reset();
    ZunoPlayerBaseConfig::resetSharedForTesting();
    ZunoLiveConfig::resetSharedForTesting();
    base::UserDefaults::resetSharedInstancesForTesting(false);
    base::AppFolders::setHome({});
  }
  RoomTestEnvironment(const RoomTestEnvironment&) = delete;
  RoomTestEnvironment& operator=(const RoomTestEnvironment&) = delete;

  // A landscape size turns the screen to landscape right.
  static void configure(gfx::Size screen) {
    // For example, {667, 375} is landscape, so the screen is configured as 375 by 667 at scale 2
    // and then turned. The configured size is always portrait: its width is never greater than its
    // height, and a square counts as portrait.
    const bool landscape = screen.width > screen.height;
    ui::Screen::main().configure(
        landscape ? gfx::Size{screen.height, screen.width} : screen, 2);
    ui::Screen::main().setOrientation(landscape ? ui::InterfaceOrientation::LandscapeRight
                                                : ui::InterfaceOrientation::Portrait);
  }

  void advance(double seconds) { clock_.advance(seconds); }
  base::ManualClock& clock() { return clock_.clock(); }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  base::ScopedManualClock clock_;
  testsupport::TempDir home_;
};

// Compares a window's picture with a kept reference image.
inline ::testing::AssertionResult windowMatchesReference(ui::Window& window,
                                                         const std::string& relativePath) {
  window.layoutIfNeeded();
  auto image = window.snapshotImage();
  // A window that gives no snapshot fails at once rather than being compared against nothing.
  if (!image)
    return ::testing::AssertionFailure() << "no snapshot";
  gfx::ImageCompare::Options options;
  // Each colour channel may be off by up to 8, and at most a hundredth of the picture may differ
  // beyond that before the comparison fails.
  options.channelTolerance = 8;
  options.maxDifferingShare = 0.01;
  auto result =
      gfx::ImageCompare::compareWithFile(*image, testsupport::sourceDir() / relativePath, options);
  if (result)
    return ::testing::AssertionSuccess();
  // The comparison's own message says how the images differ.
  return ::testing::AssertionFailure() << result.message;
}
