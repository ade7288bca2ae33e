#pragma once

#include <SDL.h>

#include <functional>

#include "platform/host/Viewport.h"

namespace host {

// Turns the desktop's SDL events into the key window's input, on the main thread:
//  - the left mouse button becomes one finger (positions mapped through the viewport, so a
//    click lands on what it points at at any window size; a press on the bars beside the
//    picture is no touch);
//  - typed text, Backspace and Return become typing for the first responder;
//  - Tab and Shift+Tab move the focus; Left, Right, Home and End move the caret, and with Shift
//    extend the selection; Ctrl+A selects all; Delete removes forward; Ctrl+C (Ctrl+Insert)
//    copies, Ctrl+X (Shift+Delete) cuts, Ctrl+V (Shift+Insert) pastes, through the pasteboard
//    (the desktop clipboard, while the host has put it behind the pasteboard); Escape goes to
//    whatever is shown modally;
//  - a change of the desktop's clipboard is taken into the pasteboard;
//  - F2 turns the screen (as turning the phone does); a resize of the window updates the
//    viewport;
//  - focus and minimise changes become the application's activity changes.
// Answers false from handle() when the run should end: the window's close button was pressed
// and the application let it close (ui::Application::shouldCloseWindow()).
class InputRouter {
 public:
  explicit InputRouter(Viewport viewport) : viewport_(viewport) {}

  bool handle(const SDL_Event& event);

  Viewport& viewport() { return viewport_; }
  const Viewport& viewport() const { return viewport_; }
  // Called once the screen's picture has taken another shape, whoever turned it (F2 or the app
  // turning its interface), with the window pixels per picture pixel before the turn; the
  // viewport already maps input through the new shape, and the host resizes its window to it.
  void setScreenTurned(std::function<void(double scaleBefore)> handler) {
    screenTurned_ = std::move(handler);
  }
  // Takes the screen's current picture size into the viewport; when it changed, tells the
  // screen-turned handler. The host calls it on every frame.
  void followScreen();

 private:
  bool handleKey(const SDL_KeyboardEvent& key);

  Viewport viewport_;
  bool mouseDown_ = false;
  std::function<void(double)> screenTurned_;
};

}  // namespace host
