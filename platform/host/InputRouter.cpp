/*
 * Each event reads the key window and the screen's scale once, then maps window pixels to screen
 * points through `viewport_`. A touch runs from a press inside the picture to the release, with
 * `mouseDown_` joining them, so moves without such a press are dropped. Key presses go to
 * handleKey(). followScreen() keeps the viewport's content in step with the screen's picture size
 * and reports each change to the screen-turned handler.
 */
#include "platform/host/InputRouter.h"

#include "platform/ui/Application.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace host {

// Always answers true, so no key ends the run; with no key window the key is simply dropped.
bool InputRouter::handleKey(const SDL_KeyboardEvent& key) {
  auto window = ui::Window::keyWindow();
  if (!window)
    return true;
  // The KMOD_SHIFT and KMOD_CTRL masks cover both the left and the right key, so either side
  // counts.
  const SDL_Keymod mod = static_cast<SDL_Keymod>(key.keysym.mod);
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
      window->sendBackspace();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      window->sendReturn();
      break;
    case SDLK_TAB:
      window->sendKeyCommand(shift ? ui::KeyCommand::BackTab : ui::KeyCommand::Tab);
      break;
    case SDLK_LEFT:
      window->sendKeyCommand(shift ? ui::KeyCommand::SelectLeft : ui::KeyCommand::Left);
      break;
    case SDLK_RIGHT:
      window->sendKeyCommand(shift ? ui::KeyCommand::SelectRight : ui::KeyCommand::Right);
      break;
    case SDLK_HOME:
      window->sendKeyCommand(shift ? ui::KeyCommand::SelectHome : ui::KeyCommand::Home);
      break;
    case SDLK_END:
      window->sendKeyCommand(shift ? ui::KeyCommand::SelectEnd : ui::KeyCommand::End);
      break;
    case SDLK_DELETE:
      // Shift+Delete cuts rather than deleting forward, matching the Shift+Insert and Ctrl+Insert
      // pair below.
      window->sendKeyCommand(shift ? ui::KeyCommand::Cut : ui::KeyCommand::DeleteForward);
      break;
    case SDLK_a:
      if (ctrl)
        window->sendKeyCommand(ui::KeyCommand::SelectAll);
      break;
    case SDLK_c:
      if (ctrl)
        window->sendKeyCommand(ui::KeyCommand::Copy);
      break;
    case SDLK_x:
      if (ctrl)
        window->sendKeyCommand(ui::KeyCommand::Cut);
      break;
    case SDLK_ESCAPE:
      window->sendKeyCommand(ui::KeyCommand::Escape);
      break;
    case SDLK_v:
      if (ctrl)
        window->sendKeyCommand(ui::KeyCommand::Paste);
      break;
    // Insert alone sends nothing. Shift is checked first, so Ctrl+Shift+Insert pastes.
    case SDLK_INSERT:
      if (shift)
        window->sendKeyCommand(ui::KeyCommand::Paste);
      else if (ctrl)
        window->sendKeyCommand(ui::KeyCommand::Copy);
      break;
    case SDLK_F2:
      // followScreen() runs in this same event, so the viewport and the window take the turned
      // shape before the redraw is asked for, not at the next frame's call.
      ui::Screen::main().rotate();
      followScreen();
      window->setNeedsDisplay();
      break;
    default:
      break;
  }
  return true;
}

void InputRouter::followScreen() {
  const gfx::Size now = ui::Screen::main().pixelSize();
  // An unchanged size returns here without calling the handler, so calling this on every frame
  // costs one comparison.
  if (now == viewport_.content())
    return;
  // The scale is read before setContent() so the handler gets the window pixels per picture pixel
  // of the old shape. For example, 1080x1920 turned to 1920x1080 hands over the scale the upright
  // picture had.
  const double before = viewport_.scale();
  viewport_.setContent(now);
  if (screenTurned_)
    screenTurned_(before);
}

bool InputRouter::handle(const SDL_Event& e) {
  auto window = ui::Window::keyWindow();
  const double screenScale = ui::Screen::main().scale();
  // Takes window coordinates and gives screen points, using the viewport's current placement and
  // `screenScale`.
  auto point = [&](int x, int y) {
    return viewport_.toScreenPoint({double(x), double(y)}, screenScale);
  };
  switch (e.type) {
    case SDL_QUIT:
      // The window's close button (signals do not come this way): the application may keep
      // the window open to ask first.
      return !ui::Application::shared().shouldCloseWindow();
    case SDL_MOUSEBUTTONDOWN:
      // A press on the bars beside the picture leaves `mouseDown_` false, so the motion and
      // release that follow are ignored too.
      if (e.button.button == SDL_BUTTON_LEFT && window &&
          viewport_.pictureRect().contains({double(e.button.x), double(e.button.y)})) {
        mouseDown_ = true;
        window->sendTouch(ui::TouchPhase::Began, point(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown_ && window)
        window->sendTouch(ui::TouchPhase::Moved, point(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      // `mouseDown_` is cleared even when no key window is left, so the next press starts a fresh
      // touch. The release may land outside the picture and still ends the touch.
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
        mouseDown_ = false;
        if (window)
          window->sendTouch(ui::TouchPhase::Ended, point(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEWHEEL:
      if (window &&
          viewport_.pictureRect().contains({double(e.wheel.mouseX), double(e.wheel.mouseY)})) {
        // With a flipped wheel the sign is turned, so y = 1 becomes -1 steps and the content moves
        // the same way under either desktop setting.
        const double steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        window->sendWheel(point(e.wheel.mouseX, e.wheel.mouseY), steps);
      }
      break;
    case SDL_TEXTINPUT:
      if (window)
        window->sendText(e.text.text);
      break;
    case SDL_KEYDOWN:
      return handleKey(e.key);
    case SDL_CLIPBOARDUPDATE:
      ui::Pasteboard::general().takeDesktopChange();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          // `data1` and `data2` carry the new width and height in window pixels.
          viewport_.setWindow({double(e.window.data1), double(e.window.data2)});
          if (window)
            window->setNeedsDisplay();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          if (window)
            window->setNeedsDisplay();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          ui::Application::shared().resignActive();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Restoring from a minimised window makes the application active again, undoing the
        // background entry below.
        case SDL_WINDOWEVENT_RESTORED:
          ui::Application::shared().becomeActive();
          break;
        // Minimised is the desktop's "home button": the application goes to the background.
        case SDL_WINDOWEVENT_MINIMIZED:
          ui::Application::shared().enterBackground();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace host
