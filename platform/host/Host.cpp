#include "platform/host/Host.h"

#include <SDL.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageContext.h"
#include "platform/host/InputRouter.h"
#include "platform/host/SdlClipboard.h"
#include "platform/host/Viewport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace host {

namespace {
std::atomic<bool> gStop{false};
// The first signal that asked the run to end (0: none yet), whether Ctrl+C or SIGTERM came
// already, and whether the run is ending already.
std::atomic<int> gSignal{0};
std::atomic<bool> gAsked{false};
std::atomic<bool> gEnding{false};
uint64_t gPresents = 0;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "touched from a signal handler");

void onTerminatingSignal(int signal) {
  int none = 0;
  // A hang-up means the terminal is gone: nobody is there to ask twice, and it often comes
  // twice (from the shell and from the terminal), or on top of a Ctrl+C. It never hurries the
  // end, so the room is still closed on the site.
  if (signal == SIGHUP) {
    gSignal.compare_exchange_strong(none, signal);
    return;
  }
  // Someone who asks twice, or while the room is being closed, does not want to wait.
  if (gEnding.load() || gAsked.exchange(true))
    _exit(128 + signal);
  gSignal.compare_exchange_strong(none, signal);
}

// The handlers for the signals that end the run while run() runs; the previous ones come back
// after.
class SignalGuard {
 public:
  SignalGuard() {
    gSignal = 0;
    gAsked = false;
    gEnding = false;
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~SignalGuard() {
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &previous_[i], nullptr);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

bool ending() {
  return gStop || gSignal.load() != 0;
}

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

void writeSnapshot(const std::string& path) {
  if (path.empty())
    return;
  auto window = ui::Window::keyWindow();
  if (!window)
    return;
  auto image = window->snapshotImage();
  if (!image || !image->writePNG(path))
    base::Log::write("host: cannot write " + path);
}

// Runs the loop for `seconds` (or until stop()). The loop sleeps until work comes; it looks up
// between slices only to see whether stop() or a signal asked the run to end, which a signal
// handler cannot tell it directly. A quarter of a second is soon enough for a person and leaves
// an idle app asleep; a frame's worth woke it sixty times a second for nothing.
void runHeadless(double seconds) {
  // No screen refreshes here: animations are not ticked sixty times a second, nor redraws asked
  // for, for pictures that are never drawn; a picture taken draws what is current.
  auto& screen = ui::Screen::main();
  const bool refreshed = screen.refreshes();
  screen.setRefreshes(false);
  auto& loop = base::RunLoop::main();
  const double slice = 0.25;
  double ran = 0;
  while (!ending() && (seconds <= 0 || ran < seconds)) {
    const double step = seconds > 0 ? std::min(slice, seconds - ran) : slice;
    loop.runFor(step);
    ran += step;
  }
  screen.setRefreshes(refreshed);
}

struct Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;

  ~Sdl() {
    if (texture)
      SDL_DestroyTexture(texture);
    if (renderer)
      SDL_DestroyRenderer(renderer);
    if (window)
      SDL_DestroyWindow(window);
    SDL_Quit();
  }
  // The streaming texture holds the screen's picture at its full pixel size; the renderer
  // scales it into the window.
  bool fitTexture() {
    const gfx::Size px = ui::Screen::main().pixelSize();
    const int w = static_cast<int>(px.width), h = static_cast<int>(px.height);
    if (w == width && h == height && texture)
      return true;
    width = w;
    height = h;
    if (texture)
      SDL_DestroyTexture(texture);
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    return texture != nullptr;
  }
};

// Room left for the window's title bar and frame, which the usable area does not count.
constexpr int kDecorationAllowance = 48;

// The scale at which `content` fits the display's usable area (1 when that is unknown).
double displayFitScale(gfx::Size content) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    return 1;
  return Viewport::fitScale(
      content, {double(usable.w), double(std::max(1, usable.h - kDecorationAllowance))});
}

double chooseWindowScale(const Options& options, gfx::Size content) {
  if (options.windowScale > 0)
    return options.windowScale;
  return displayFitScale(content);
}

gfx::Size scaledSize(gfx::Size content, double scale) {
  return {std::max(1.0, std::round(content.width * scale)),
          std::max(1.0, std::round(content.height * scale))};
}

void present(Sdl& sdl, const Viewport& viewport) {
  auto window = ui::Window::keyWindow();
  if (!window || !window->takeNeedsDisplay())
    return;
  if (!sdl.fitTexture())
    return;
  auto image = window->snapshotImage();
  if (!image || image->pixelWidth() != sdl.width || image->pixelHeight() != sdl.height)
    return;
  const std::vector<uint8_t> rgba = image->rgbaPixels();
  SDL_UpdateTexture(sdl.texture, nullptr, rgba.data(), sdl.width * 4);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  const gfx::Rect r = viewport.pictureRect();
  const SDL_Rect dst{static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
                     static_cast<int>(std::lround(r.width())),
                     static_cast<int>(std::lround(r.height()))};
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &dst);
  SDL_RenderPresent(sdl.renderer);
  ++gPresents;
}

int runWindowed(const Options& options) {
  // The host's own handlers take SIGINT, SIGTERM and SIGHUP; SDL's would turn them into a quit
  // event that a second signal cannot hurry.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    base::Log::write(std::string("host: no display (") + SDL_GetError() + "); running headless");
    runHeadless(options.maxSeconds);
    return 0;
  }
  Sdl sdl;
  // The app's pasteboard is the desktop's clipboard while the window is open: copied in the
  // app, pasted elsewhere, and the other way round.
  struct DesktopClipboardInstalled {
    DesktopClipboardInstalled() {
      ui::Pasteboard::general().setDesktopClipboard(std::make_shared<SdlClipboard>());
    }
    ~DesktopClipboardInstalled() { ui::Pasteboard::general().setDesktopClipboard(nullptr); }
  } clipboard;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The desktop's screen saver runs as usual except while the app's idle timer is disabled
  // (a broadcast is on screen).
  SDL_EnableScreenSaver();
  ui::Application::shared().setIdleTimerObserver([](bool disabled) {
    if (disabled)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  });
  const gfx::Size content = ui::Screen::main().pixelSize();
  const double windowScale = chooseWindowScale(options, content);
  const gfx::Size size = scaledSize(content, windowScale);
  sdl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, static_cast<int>(size.width),
                                static_cast<int>(size.height), SDL_WINDOW_RESIZABLE);
  if (sdl.window)
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (!sdl.window || !sdl.renderer) {
    base::Log::write(std::string("host: cannot open a window (") + SDL_GetError() +
                     "); running headless");
    runHeadless(options.maxSeconds);
    return 0;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  InputRouter router(Viewport(content, {double(w), double(h)}));
  // A turned screen turns the window, as a phone's screen turns in the hand: the window takes
  // the new shape at the scale it had (smaller where the turned shape would leave the display,
  // unless a scale was asked for) and stays on the display.
  router.setScreenTurned([&](double scaleBefore) {
    const gfx::Size turned = router.viewport().content();
    const double scale =
        options.windowScale > 0 ? scaleBefore : std::min(scaleBefore, displayFitScale(turned));
    const gfx::Size shape = scaledSize(turned, scale);
    SDL_SetWindowSize(sdl.window, static_cast<int>(shape.width), static_cast<int>(shape.height));
    SDL_SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    int tw = 0, th = 0;
    SDL_GetWindowSize(sdl.window, &tw, &th);
    router.viewport().setWindow({double(tw), double(th)});
    if (auto key = ui::Window::keyWindow())
      key->setNeedsDisplay();
  });
  SDL_StartTextInput();
  auto& loop = base::RunLoop::main();
  const double start = base::Clock::current().monotonic();
  while (!ending()) {
    SDL_Event e;
    bool quit = false;
    while (SDL_PollEvent(&e)) {
      if (!router.handle(e))
        quit = true;
    }
    if (quit)
      break;
    loop.runFor(1.0 / 60);
    router.followScreen();
    present(sdl, router.viewport());
    if (options.maxSeconds > 0 && base::Clock::current().monotonic() - start >= options.maxSeconds)
      break;
  }
  ui::Application::shared().setIdleTimerObserver(nullptr);
  return 0;
}
}  // namespace

bool isHeadless(const Options& options) {
  if (options.headless)
    return true;
  const char* forced = std::getenv("CASTNOVA_HEADLESS");
  if (forced && std::strcmp(forced, "1") == 0)
    return true;
  return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
}

uint64_t presentCount() {
  return gPresents;
}

void stop() {
  gStop = true;
  base::RunLoop::main().stop();
}

int run(ui::Application& application, const Options& options) {
  gStop = false;
  SignalGuard signals;
  base::RunLoop::main().bindToCurrentThread();
  // A desktop window has a real keyboard and none on the screen: nothing is to make room for
  // one. The headless run keeps the phone's, as the pictures it takes show the phone.
  const bool headless = isHeadless(options);
  auto& keyboard = ui::Keyboard::shared();
  const bool phoneKeyboard = keyboard.hasOnScreenKeyboard();
  if (!headless)
    keyboard.setHasOnScreenKeyboard(false);

  application.launch();
  int code = 0;
  if (headless)
    runHeadless(options.maxSeconds);
  else
    code = runWindowed(options);
  gEnding = true;
  if (const int signal = gSignal.load()) {
    code = 128 + signal;
    if (options.onSignal)
      options.onSignal(signal);
  }
  writeSnapshot(options.snapshotPath);
  application.enterBackground();
  application.terminate();
  if (options.pendingWorkOnExit)
    base::RunLoop::main().runUntil([&] { return !options.pendingWorkOnExit(); },
                                   options.exitDrainSeconds);
  keyboard.setHasOnScreenKeyboard(phoneKeyboard);
  return code;
}

}  // namespace host
