#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gfx/Geometry.h"

namespace ui {
class Application;
}

namespace host {

struct Options {
  // Run without a window even when a display is there.
  bool headless = false;
  // Stop after this many seconds of the run loop (0: until the window closes or stop()).
  double maxSeconds = 0;
  // Where to write the key window as PNG when the run ends (empty: nowhere).
  std::string snapshotPath;
  std::string title = "Castnova";
  // Window pixels per pixel of the screen's picture; 0 fits the window into the display's
  // usable height (never larger than the picture). The window can be resized at will: the
  // picture keeps its aspect and clicks keep landing on what they point at.
  double windowScale = 0;
  // Work still to leave when the application has terminated (requests on their way out, such
  // as closing the live room): while this answers true the loop keeps running, for at most
  // exitDrainSeconds of real time. Null: the run ends at once.
  std::function<bool()> pendingWorkOnExit;
  double exitDrainSeconds = 2.0;
  // Called on the main thread when SIGINT, SIGTERM or SIGHUP arrived, with the first of them,
  // before the run ends the way closing the window ends it.
  std::function<void(int)> onSignal;
};

// Whether run() would go headless: asked to, CASTNOVA_HEADLESS=1, or no $DISPLAY and no
// $WAYLAND_DISPLAY.
bool isHeadless(const Options& options);

// The desktop shell. Binds the main run loop to this thread, launches the application (its
// delegate builds the first window), then either
//  - opens an SDL2 window showing the screen's picture (at `windowScale`, by default fitted to
//    the display), draws the key window whenever it changed, and hands mouse and keys to an
//    InputRouter (touches, wheel turns, typing, editing keys, Escape, F2 for a screen
//    rotation). When the interface turns (F2, or the app turning it) the window takes the
//    turned shape, still within the display. The desktop has no keyboard on its screen, so
//    the run reports none (ui::Keyboard) and puts the phone's back when it ends. While the
//    window is open the desktop's clipboard stands behind ui::Pasteboard; or
//  - headless, just runs the loop.
// Closing the window ends the run: the application goes to the background and terminates.
// SIGINT, SIGTERM and SIGHUP (the terminal closed) end it the same way (the previous handlers
// are back when run() returns). A second SIGINT or SIGTERM, or one while the run is already
// ending, ends the process at once with 128 + that signal; SIGHUP never does, as no one is
// left at the terminal to ask twice. Answers the process exit code: 128 + the first signal when
// one ended the run.
int run(ui::Application& application, const Options& options = {});

// Ends run() at the next turn of the loop (from the main thread).
void stop();

// Pictures the window has put on the screen since the process started (none headless), for a
// benchmark's presents a second. Main thread.
uint64_t presentCount();

// For tests of what the window shows: opens a desktop window of `windowSize` pixels on the
// current display and puts the key window on it the way run()'s window does (the same
// compositor and renderer, the screen's picture fitted into the window), once; then calls
// `presented` with the SDL id of the window, and again after each further present for as long as
// it answers true (it changes the views in between; a present shows only what changed). Pending
// main-loop work runs before each present. The window is closed before this returns; answers
// false when none could be opened. Main thread, not while run() runs.
bool presentKeyWindow(gfx::Size windowSize,
                      const std::function<bool(uint32_t windowId)>& presented);

}  // namespace host
