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
//  - Tab and Shift+Tab move the focus; Left, Right, Home and End move the caret; Ctrl+V and
//    Shift+Insert paste (the desktop clipboard's text, when it has any, becomes the
//    pasteboard's first); Escape goes to whatever is shown modally;
//  - F2 turns the screen; a resize of the window updates the viewport;
//  - focus and minimise changes become the application's activity changes.
// Answers false from handle() when the run should end (the window was closed).
class InputRouter {
 public:
  explicit InputRouter(Viewport viewport) : viewport_(viewport) {}

  bool handle(const SDL_Event& event);

  Viewport& viewport() { return viewport_; }
  const Viewport& viewport() const { return viewport_; }
  // Called after F2 turned the screen (the host resizes its window to the new shape).
  void setScreenTurned(std::function<void()> handler) { screenTurned_ = std::move(handler); }

 private:
  bool handleKey(const SDL_KeyboardEvent& key);

  Viewport viewport_;
  bool mouseDown_ = false;
  std::function<void()> screenTurned_;
};

}  // namespace host
