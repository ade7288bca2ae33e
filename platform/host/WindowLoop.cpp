#include "platform/host/WindowLoop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/host/FramePacer.h"
#include "platform/host/InputRouter.h"
#include "platform/host/WindowDisplay.h"
#include "platform/host/WindowFrames.h"
#include "platform/host/WindowWait.h"
#include "platform/ui/Window.h"

namespace host {

namespace {
// The shortest time between two pictures of a window composed on the CPU.
constexpr double kSoftwareFrameInterval = 1.0 / 30;

// The display's refresh period, for the window's cadence (60 a second where it is unknown).
double displayFrameInterval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
    return FramePacer::kDefaultFrameInterval;
  return 1.0 / mode.refresh_rate;
}
}  // namespace

void runWindowLoop(WindowDisplay& display,
                   InputRouter& router,
                   double maxSeconds,
                   const std::function<bool()>& ending) {
  auto& loop = base::RunLoop::main();
  WindowWait wait(display.window());
  // How long one sleep lasts at most. Woken through the loop's descriptor, a signal ends it at
  // once and the loop sleeps until something comes, looking up only for SDL's upkeep on its
  // pump (the screen saver's reset, every 30 s at its most frequent). SDL's own wait cannot be
  // woken by a signal's handler: there the loop looks up four times a second.
  const double longestSleep = wait.wokenThroughDescriptor() ? 30.0 : 0.25;
  // Composed on the CPU, a frame costs what the changed places of the window cost to draw and
  // blend: every other refresh of the display is still above the camera's cadence, so each
  // of its pictures reaches the screen, while moving comments cost half.
  const double displayInterval = displayFrameInterval(display.window());
  FramePacer pacer(display.composesOnCpu() ? std::max(displayInterval, kSoftwareFrameInterval)
                                           : displayInterval);
  // Animations move at the frames the window shows, as at a display's refresh, and no more
  // often.
  const auto frames = std::make_shared<WindowFrames>(pacer.frameInterval());
  const ui::FrameSource::Scope framesShown(frames);
  const double start = base::Clock::current().monotonic();
  auto handle = [&](const SDL_Event& e) { return wait.take(e) || router.handle(e); };
  while (!ending()) {
    SDL_Event e;
    bool quit = false;
    if (wait.desktopMayHaveEvents(base::Clock::current().monotonic())) {
      while (SDL_PollEvent(&e)) {
        if (!handle(e))
          quit = true;
      }
    }
    if (quit)
      break;
    loop.runPending();
    router.followScreen();
    base::Clock& clock = base::Clock::current();
    const double now = clock.monotonic();
    if (maxSeconds > 0 && now - start >= maxSeconds)
      break;
    auto window = ui::Window::keyWindow();
    const double longest =
        maxSeconds > 0 ? std::min(longestSleep, start + maxSeconds - now) : longestSleep;
    FramePacer::Wants wants;
    wants.display = window && window->needsDisplay();
    wants.picture = window && window->pictureWaiting();
    wants.ticking = frames->wanted();
    FramePacer::Step step = pacer.next(now, loop.nextDeadline(), wants, longest);
    if (step.present && display.busy()) {
      // The server is still reading the last showing: its completion, which comes on the
      // connection the wait polls, lets this one go.
      step.present = false;
      step.sleep = std::min(longest, pacer.frameInterval());
    }
    if (step.present) {
      // Everything moves to this frame, then it is drawn.
      frames->frame();
      display.present(router.viewport());
      pacer.presented(now, wants.picture);
      continue;
    }
    if (clock.asManual()) {
      loop.runFor(std::min(step.sleep, pacer.frameInterval()));
      continue;
    }
    // Whole milliseconds, rounded up: waking a hair early would find nothing due.
    const int ms = static_cast<int>(std::ceil(step.sleep * 1000));
    if (ms > 0 && wait.wait(ms, e) && !handle(e))
      break;
  }
}

}  // namespace host
