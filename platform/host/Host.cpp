#include "platform/host/Host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/host/InputRouter.h"
#include "platform/host/SdlClipboard.h"
#include "platform/host/Signals.h"
#include "platform/host/Viewport.h"
#include "platform/host/WindowDisplay.h"
#include "platform/host/WindowLoop.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace host {

namespace {
std::atomic<bool> gStop{false};
// Showings put on the screen, whichever target showed them.
uint64_t gPresents = 0;

bool ending() {
  return gStop || SignalGuard::asked() != 0;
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

// Runs the loop for `seconds` (or until stop() or a signal), asleep until work comes: stop()
// and a signal's handler both wake it. On the manual clock it moves the clock a quarter of a
// second at a time instead.
void runHeadless(double seconds) {
  // No frames here: animations are not ticked sixty times a second, nor redraws asked for, for
  // pictures that are never drawn; a picture taken draws what is current.
  const ui::FrameSource::Scope noFrames(nullptr);
  auto& loop = base::RunLoop::main();
  if (base::Clock::current().asManual()) {
    const double slice = 0.25;
    double ran = 0;
    while (!ending() && (seconds <= 0 || ran < seconds)) {
      const double step = seconds > 0 ? std::min(slice, seconds - ran) : slice;
      loop.runFor(step);
      ran += step;
    }
  } else {
    // Thirty years stand for no end (and keep the deadline within the steady clock's range).
    loop.runUntil(ending, seconds > 0 ? seconds : 1e9, base::RunLoop::Looks::WhenWoken);
  }
}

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

// SDL's video, up while this lives.
struct SdlVideo {
  SdlVideo() {
    // The host's own handlers take SIGINT, SIGTERM and SIGHUP; SDL's would turn them into a
    // quit event that a second signal cannot hurry.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    up = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool up = false;
};

std::unique_ptr<WindowDisplay> openDisplay(const std::string& title, gfx::Size size) {
  return WindowDisplay::open(title, size, [] { ++gPresents; });
}

int runWindowed(const Options& options) {
  SdlVideo video;
  if (!video.up) {
    base::Log::write(std::string("host: no display (") + SDL_GetError() + "); running headless");
    runHeadless(options.maxSeconds);
    return 0;
  }
  // The app's pasteboard is the desktop's clipboard while the window is open: copied in the
  // app, pasted elsewhere, and the other way round.
  struct DesktopClipboardInstalled {
    DesktopClipboardInstalled() {
      ui::Pasteboard::general().setDesktopClipboard(std::make_shared<SdlClipboard>());
    }
    ~DesktopClipboardInstalled() { ui::Pasteboard::general().setDesktopClipboard(nullptr); }
  } clipboard;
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
  auto display = openDisplay(options.title, size);
  if (!display) {
    base::Log::write(std::string("host: cannot open a window (") + SDL_GetError() +
                     "); running headless");
    runHeadless(options.maxSeconds);
    return 0;
  }
  SDL_Window* sdlWindow = display->window();
  int w = 0, h = 0;
  SDL_GetWindowSize(sdlWindow, &w, &h);
  InputRouter router(Viewport(content, {double(w), double(h)}));
  // A turned screen turns the window, as a phone's screen turns in the hand: the window takes
  // the new shape at the scale it had (smaller where the turned shape would leave the display,
  // unless a scale was asked for) and stays on the display.
  router.setScreenTurned([&](double scaleBefore) {
    const gfx::Size turned = router.viewport().content();
    const double scale =
        options.windowScale > 0 ? scaleBefore : std::min(scaleBefore, displayFitScale(turned));
    const gfx::Size shape = scaledSize(turned, scale);
    SDL_SetWindowSize(sdlWindow, static_cast<int>(shape.width), static_cast<int>(shape.height));
    SDL_SetWindowPosition(sdlWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    int tw = 0, th = 0;
    SDL_GetWindowSize(sdlWindow, &tw, &th);
    router.viewport().setWindow({double(tw), double(th)});
    if (auto key = ui::Window::keyWindow())
      key->setNeedsDisplay();
  });
  SDL_StartTextInput();
  runWindowLoop(*display, router, options.maxSeconds, ending);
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

bool presentKeyWindow(gfx::Size windowSize,
                      const std::function<bool(uint32_t windowId)>& presented) {
  SdlVideo video;
  if (!video.up)
    return false;
  auto display = openDisplay("Castnova", windowSize);
  if (!display)
    return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(display->window(), &w, &h);
  const Viewport viewport(ui::Screen::main().pixelSize(), {double(w), double(h)});
  const uint32_t id = SDL_GetWindowID(display->window());
  do {
    base::RunLoop::main().runPending();
    display->present(viewport);
  } while (presented(id));
  return true;
}

void stop() {
  gStop = true;
  base::RunLoop::main().stop();
}

int run(ui::Application& application, const Options& options) {
  gStop = false;
  base::RunLoop::main().bindToCurrentThread();
  SignalGuard signals(base::RunLoop::main().wakeDescriptor());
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
  SignalGuard::ending();
  // From here the main thread tears down (the snapshot, the delegate's last work, the drain)
  // and turns the loop only to drain: its silence is no stall.
  sdk::CrashReporter::shared().applicationWillTerminate();
  if (const int signal = SignalGuard::asked()) {
    code = 128 + signal;
    if (options.onSignal)
      options.onSignal(signal);
  }
  writeSnapshot(options.snapshotPath);
  application.enterBackground();
  application.terminate();
  if (options.pendingWorkOnExit)
    base::RunLoop::main().runUntil([&] { return !options.pendingWorkOnExit(); },
                                   options.exitDrainSeconds, base::RunLoop::Looks::WhenWoken);
  keyboard.setHasOnScreenKeyboard(phoneKeyboard);
  return code;
}

}  // namespace host
