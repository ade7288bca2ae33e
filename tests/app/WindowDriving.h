#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

// What the window tests share: an X server of their own (Xvfb), the app run in a real SDL
// window on it, and a hand that clicks views and types with xdotool, as a person at the desktop
// does. Main thread only; the X server lives as long as its object.
namespace windowtest {

// The path of an executable found on PATH, or empty.
std::string findProgram(const std::string& name);
// Runs a program to its end; answers its exit status (-1 when it could not start).
int runProgram(const std::vector<std::string>& args);
// Why a window test cannot run here (no Xvfb or xdotool), or empty when it can.
std::string missingTools();

// An X server of our own on a display number it picks itself (-displayfd), 1280 x 1024,
// ended with the object. While it lives the app opens its window there (DISPLAY, SDL's X11
// driver, not headless).
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> settings_;
};

// Moves the X pointer onto a view of the app's window and clicks, or types at the focused
// field: mouse positions go through the same fitting of the picture into the window that the
// host uses.
class WindowHand {
 public:
  // True once the app's window exists (it is given the keyboard focus the first time).
  bool ready();
  // Clicks the view's centre. Answers whether what is drawn under the clicked pixel (the key
  // window's hit test at the point that pixel shows) is the view or lies inside it: false when
  // another view covers it there or the pixel shows something else.
  // `drawn`, when given, is told the class of the view drawn there.
  bool click(const std::shared_ptr<ui::View>& view, std::string* drawn = nullptr);
  // Clicks the pixel that shows `point` (in the screen's points).
  void clickAt(gfx::Point point);
  // Turns the mouse wheel over the view's centre: `steps` notches towards the user (positive,
  // scrolling down) or away from the user (negative).
  void wheel(const std::shared_ptr<ui::View>& view, int steps);
  void type(const std::string& text);
  // The app's window as the X server has it now, in pixels.
  gfx::Size windowSize();

 private:
  // The window pixel that shows `point` (in the screen's points).
  std::pair<int, int> pixelOf(gfx::Point point);
  void clickPixel(std::pair<int, int> pixel, int button, int repeat = 1);

  unsigned long xid_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// A test of the app in a window: skipped where no Xvfb or xdotool is installed or the X server
// does not start; otherwise the display is up for the whole test.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::unique_ptr<VirtualDisplay> display_;
};

// Runs the app in a window on the current DISPLAY until host::stop() or `maxSeconds`, with
// the scripted reachability of the tests; `onLaunch` runs once the app has finished launching.
// The last picture of the window is written to `picture`.
void runApp(const std::string& picture, double maxSeconds, std::function<void()> onLaunch);

}  // namespace windowtest
