#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbServer.h"
#include "tools/castnova/WalkViews.h"

class ZunoPrepareViewController;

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
  std::unique_ptr<testsupport::XvfbServer> server_;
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
  // `drawn`, when given, is told the class of the view drawn there. `times` clicks follow each
  // other 30 ms apart, as fast as a hand clicks again and again.
  bool click(const std::shared_ptr<ui::View>& view, std::string* drawn = nullptr, int times = 1);
  // Whether a click on the view's centre now would reach it (as click answers), without clicking.
  bool reaches(const std::shared_ptr<ui::View>& view, std::string* drawn = nullptr);
  // Clicks the pixel that shows `point` (in the screen's points).
  void clickAt(gfx::Point point);
  // Turns the mouse wheel over the view's centre: `steps` notches towards the user (positive,
  // scrolling down) or away from the user (negative).
  void wheel(const std::shared_ptr<ui::View>& view, int steps);
  void type(const std::string& text);
  // Presses keys or chords by their X names, one after the other ("Return", "ctrl+v",
  // "Return Return") at the focused field.
  void press(const std::string& keys);
  // The app's window as the X server has it now, in pixels.
  gfx::Size windowSize();

 private:
  // The window pixel that shows `point` (in the screen's points).
  std::pair<int, int> pixelOf(gfx::Point point);
  // The pixel of the view's centre, and whether what is drawn there is the view (see click).
  std::optional<std::pair<int, int>> aim(const std::shared_ptr<ui::View>& view,
                                         std::string* drawn,
                                         bool* reaches);
  void clickPixel(std::pair<int, int> pixel, int button, int repeat = 1);

  unsigned long xid_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Finding views in the tree and telling whether the anchor sees them, as the headless walk does.
using walkviews::onScreen;
using walkviews::viewNamed;
using walkviews::viewsOf;
// The button on screen under `root` whose title reads `title`, or null.
std::shared_ptr<ui::Button> buttonTitled(const std::shared_ptr<ui::View>& root,
                                         const std::string& title);
// The live room's close button (the one with the close picture) on screen, or null.
std::shared_ptr<ui::Button> closeButtonOf(const std::shared_ptr<ui::View>& roomView);
// The prepare screen in the app's window (its root, or presented over the login screen), or
// null.
std::shared_ptr<ZunoPrepareViewController> prepareScreen();
// The app's window has a portrait or a landscape shape now.
bool portraitWindow(WindowHand& hand);
bool landscapeWindow(WindowHand& hand);

// One act of a road walked in the window: what to act on once the screen has settled (null:
// not there yet), and what shows that the act did its work. The act is a click on the target,
// wheel notches over it, typing or a key (the target then only tells that its field is ready).
// A step without a target only waits for `done`.
struct Step {
  std::string name;
  std::function<std::shared_ptr<ui::View>()> target;
  std::function<bool()> done;
  // Not a click but wheel notches over the target (positive: towards the user).
  int wheel = 0;
  // Not a click but this text typed at the focused field.
  std::function<std::string()> typed;
  // Not a click but these keys or chords pressed (X names: "Escape", "ctrl+v", "Return Return").
  std::string pressed;
  // Clicks on the target in one quick burst.
  int clicks = 1;
};

// The three clicks that end a broadcast as the anchor does: the room's close button (in the view
// `roomView` answers), the stop alert's confirmation, which leaves the end figures over the
// prepare screen once `ended` also holds, and the end figures' "返回".
std::vector<Step> endTheBroadcast(std::function<std::shared_ptr<ui::View>()> roomView,
                                  std::function<bool()> ended);

// Walks steps in the app's window, one act a tick (every 0.25 s) once the screen has settled,
// and stops the app when the road is walked or a step waits too long (15 s). Each failure is
// kept with its step's name: a click that does not reach the control drawn under it, a target
// that never comes, an act that does not do its work. Main thread only.
class RoadDriver {
 public:
  // What may stand in the road's way (a guide over the screen, a poster): asked before each
  // act; it may act itself and answer true, which takes the tick.
  using Interlude = std::function<bool(RoadDriver&)>;

  explicit RoadDriver(std::vector<Step> steps, Interlude interlude = {});
  void start();
  bool finished() const { return finished_; }
  const std::vector<std::string>& failures() const { return failures_; }
  const std::vector<std::string>& log() const { return log_; }
  // The steps taken, for a failure's message.
  std::string steps() const;

  WindowHand& hand() { return hand_; }
  // Clicks `view` for an interlude, noted in the log; a click that does not reach it fails.
  void clickFor(const std::string& what, const std::shared_ptr<ui::View>& view);
  // Why the step waits, told when it waits too long.
  void note(const std::string& why) const { pending_ = why; }

 private:
  void tick();
  void act(Step& step);
  void finish();

  std::vector<Step> steps_;
  Interlude interlude_;
  size_t step_ = 0;
  int ticks_ = 0;
  bool acted_ = false;
  bool finished_ = false;
  mutable std::string pending_;
  std::vector<std::string> failures_;
  std::vector<std::string> log_;
  std::shared_ptr<base::Timer> timer_;
  WindowHand hand_;
};

// Takes the poster away with its "跳过" when it stands in the road's way (an interlude).
bool skipPoster(RoadDriver& road);

// The SDL window `windowId` as the X server shows it once two captures in a row agree (what was
// sent is drawn), or null when there is no picture of it. The host's one window is 1.
gfx::ImagePtr settledCapture(uint32_t windowId = 1);
// The key window's snapshot drawn as the host fits the picture into a window of `windowSize`
// pixels (at the window's own scale, black bars beside): what a capture of it must show.
gfx::ImagePtr snapshotAsShown(gfx::Size windowSize);
// The share (0...1) of the window pixels showing `area` (the screen's points) where `capture`
// (settledCapture) is off the key window's snapshot (snapshotAsShown) by more than `tolerance`
// in a channel. When any is, both pictures are written to `stem`-window.png and
// `stem`-snapshot.png (no files with no stem).
double shareOffTheSnapshot(const gfx::Image& capture,
                           const gfx::Rect& area,
                           int tolerance,
                           const std::string& stem = {});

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
