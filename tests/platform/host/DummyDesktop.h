#pragma once

// What the windowed host tests share: SDL events as the desktop would send them, and a run of
// the host on SDL's dummy video driver (a 1024 x 768 desktop) on the manual clock.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "support/TestSupport.h"

namespace hosttest {

inline SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // SDL hands typed text over in pieces of at most 31 bytes.
  const size_t n = std::min(std::strlen(utf8), sizeof e.text.text - 1);
  std::memcpy(e.text.text, utf8, n);
  return e;
}

// Into the queue the host reads, as the desktop would put it.
inline void push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

inline void pushQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
}

// SDL's dummy video driver stands in for the desktop even where a display is there, so that a
// run does not depend on the machine's X server (the X11 path is SDL's own). The application
// and the screen start afresh and are left afresh.
class DummyDesktop {
 public:
  DummyDesktop() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      fakeDisplay_ = std::make_unique<testsupport::ScopedEnv>("DISPLAY", ":castnova-dummy");
    ui::Application::shared().reset();
    ui::Screen::main().reset();
  }
  ~DummyDesktop() {
    ui::Screen::main().reset();
    ui::Application::shared().reset();
  }

 private:
  testsupport::ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
  std::unique_ptr<testsupport::ScopedEnv> fakeDisplay_;
  testsupport::ScopedEnv windowed_{"CASTNOVA_HEADLESS", "0"};
  base::ScopedManualClock clock_;
};

}  // namespace hosttest
