#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZunoTestEnvironment.h"

// The manual clock, a fresh settings home and the UI on a screen of the given size (a landscape
// size turns the screen): what the live room's view tests start from.
class RoomTestEnvironment {
 public:
  explicit RoomTestEnvironment(gfx::Size screen = {375, 667}) : env_(options()) {
    configure(screen);
  }
  RoomTestEnvironment(const RoomTestEnvironment&) = delete;
  RoomTestEnvironment& operator=(const RoomTestEnvironment&) = delete;

  static void configure(gfx::Size screen) {
    const bool landscape = screen.width > screen.height;
    ui::Screen::main().configure(landscape ? gfx::Size{screen.height, screen.width} : screen, 2);
    ui::Screen::main().setOrientation(landscape ? ui::InterfaceOrientation::LandscapeRight
                                                : ui::InterfaceOrientation::Portrait);
  }

  void advance(double seconds) { env_.advance(seconds); }
  base::ManualClock& clock() { return env_.clock(); }

 private:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options options;
    options.ui = ZunoTestEnvironment::Options::Ui::Reset;
    options.manualClockAt = 1767225600.0;
    return options;
  }

  ZunoTestEnvironment env_;
};

using testsupport::matchesReference;
using testsupport::settlesToReference;
