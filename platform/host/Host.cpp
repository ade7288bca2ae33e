#include "platform/host/Host.h"

#include <SDL.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/host/Compositor.h"
#include "platform/host/FramePacer.h"
#include "platform/host/GlTarget.h"
#include "platform/host/InputRouter.h"
#include "platform/host/SdlClipboard.h"
#include "platform/host/ShmWindow.h"
#include "platform/host/SoftwareTarget.h"
#include "platform/host/Viewport.h"
#include "platform/host/WindowWait.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayLink.h"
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

// How the window's pictures reach the display: CASTNOVA_RENDERER=software or =gpu chooses;
// otherwise the renderer is asked and one that draws on the CPU gives way to the composing done
// here.
enum class Display { Automatic, Software, Gpu };
Display askedDisplay() {
  const char* asked = std::getenv("CASTNOVA_RENDERER");
  if (asked && std::strcmp(asked, "software") == 0)
    return Display::Software;
  if (asked && std::strcmp(asked, "gpu") == 0)
    return Display::Gpu;
  return Display::Automatic;
}

// The window's 32-bit pixels, while it has them.
std::optional<PixelFrame> windowPixels(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || !surface->pixels || surface->format->BytesPerPixel != 4 ||
      (surface->format->format != SDL_PIXELFORMAT_RGB888 &&
       surface->format->format != SDL_PIXELFORMAT_ARGB8888))
    return std::nullopt;
  return PixelFrame{static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h};
}

// The shortest time between two pictures of a window composed on the CPU.
constexpr double kSoftwareFrameInterval = 1.0 / 30;

// The window and what composes into it.
struct Sdl {
  SDL_Window* window = nullptr;
  // The window's pixels shared with the X server, where the window composes itself there.
  std::unique_ptr<ShmWindow> shm;
  std::unique_ptr<CompositorTarget> target;
  // Whether the target composes on the CPU (SoftwareTarget), not a graphics card.
  bool composesOnCpu = false;
  std::unique_ptr<Compositor> compositor;

  ~Sdl() {
    compositor.reset();
    target.reset();
    shm.reset();
    if (window)
      SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

void present(Sdl& sdl, const Viewport& viewport) {
  auto window = ui::Window::keyWindow();
  if (!window)
    return;
  const gfx::Rect picture = viewport.pictureRect();
  const gfx::Size points = window->bounds().size;
  // The views are drawn at the window's own scale: text and edges land on the window's pixels
  // as sharp as it can show them, and no picture of the phone's size is drawn to be shrunk.
  const double scale = points.width > 0 ? picture.width() / points.width : 1;
  sdl.target->setPlacement(picture);
  sdl.compositor->compose(*window, scale);
}

SDL_Window* createWindow(const std::string& title, gfx::Size size) {
  return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          static_cast<int>(size.width), static_cast<int>(size.height),
                          SDL_WINDOW_RESIZABLE);
}

// The CPU composition into the window's own pixels: in memory shared with the X server where
// there is one, else SDL's window surface.
std::unique_ptr<SoftwareTarget> softwareTarget(Sdl& sdl) {
  SDL_Window* window = sdl.window;
  sdl.shm = ShmWindow::createForWindow(window);
  if (sdl.shm) {
    ShmWindow* shm = sdl.shm.get();
    return std::make_unique<SoftwareTarget>(
        [shm] { return shm->pixels(); },
        [shm](const std::vector<PixelRect>& places) { shm->put(places); });
  }
  // SDL's window surface (shared memory on X11 too, waited for at each present): by default SDL
  // would put it through a GL texture of its own, on the same CPU renderer again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!windowPixels(window))
    return nullptr;
  return std::make_unique<SoftwareTarget>([window] { return windowPixels(window); },
                                          [window](const std::vector<PixelRect>& places) {
                                            std::vector<SDL_Rect> rects;
                                            rects.reserve(places.size());
                                            for (const auto& p : places)
                                              rects.push_back({p.x, p.y, p.width, p.height});
                                            SDL_UpdateWindowSurfaceRects(window, rects.data(),
                                                                         int(rects.size()));
                                          });
}

// Opens the window of `size` pixels with its display and compositor (SDL's video is up).
bool openWindow(Sdl& sdl, const std::string& title, gfx::Size size) {
  const Display asked = askedDisplay();
  sdl.window = createWindow(title, size);
  if (!sdl.window)
    return false;
  if (asked != Display::Software) {
    if (auto gl = GlTarget::create(sdl.window)) {
      if (asked == Display::Gpu || !gl->drawsOnCpu())
        sdl.target = std::move(gl);
    }
  }
  if (!sdl.target) {
    sdl.target = softwareTarget(sdl);
    if (!sdl.target)
      return false;
    sdl.composesOnCpu = true;
  }
  sdl.target->setPresented([] { ++gPresents; });
  sdl.compositor = std::make_unique<Compositor>(*sdl.target);
  return true;
}

// The display's refresh period, for the window's cadence (60 a second where it is unknown).
double displayFrameInterval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
    return FramePacer::kDefaultFrameInterval;
  return 1.0 / mode.refresh_rate;
}

// The window's loop: takes the desktop's events, runs the main loop's work as it falls due,
// presents on the display's cadence when something asked for display, and otherwise sleeps
// (WindowWait) until an event, a post, the next deadline or the next frame slot. On the
// manual clock the sleep moves the clock instead, a frame at most, so that tests see events
// and timers interleave as time passes.
void runWindowLoop(Sdl& sdl, InputRouter& router, double maxSeconds) {
  // How long one wait lasts at most: a signal that another thread takes does not end it, so the
  // loop looks up now and then.
  constexpr double kLongestSleep = 0.25;
  auto& loop = base::RunLoop::main();
  WindowWait wait(sdl.window);
  // Composed on the CPU, a frame costs what the changed places of the window cost to draw and
  // blend: every other refresh of the display is still above the camera's cadence, so each
  // of its pictures reaches the screen, while moving comments cost half.
  const double displayInterval = displayFrameInterval(sdl.window);
  FramePacer pacer(sdl.composesOnCpu ? std::max(displayInterval, kSoftwareFrameInterval)
                                     : displayInterval);
  // Animations move no more often than the window shows them.
  struct ScreenPaced {
    explicit ScreenPaced(double interval) : before(ui::Screen::main().frameInterval()) {
      ui::Screen::main().setFrameInterval(interval);
    }
    ~ScreenPaced() { ui::Screen::main().setFrameInterval(before); }
    const double before;
  } screenPaced(pacer.frameInterval());
  // Display links tick at the frames the window makes, as at a display's refresh.
  struct HostFrames {
    HostFrames() { ui::DisplayLink::setHostFrames(true); }
    ~HostFrames() { ui::DisplayLink::setHostFrames(false); }
  } hostFrames;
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
        maxSeconds > 0 ? std::min(kLongestSleep, start + maxSeconds - now) : kLongestSleep;
    FramePacer::Wants wants;
    wants.display = window && window->needsDisplay();
    wants.picture = window && window->pictureWaiting();
    wants.ticking = ui::DisplayLink::anyRunning();
    const FramePacer::Step step = pacer.next(now, loop.nextDeadline(), wants, longest);
    if (step.present) {
      // Everything moves to this frame, then it is drawn.
      ui::DisplayLink::tickRunning();
      present(sdl, router.viewport());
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
  if (!openWindow(sdl, options.title, size)) {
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
  runWindowLoop(sdl, router, options.maxSeconds);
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
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return false;
  Sdl sdl;
  if (!openWindow(sdl, "Castnova", windowSize))
    return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl.window, &w, &h);
  const Viewport viewport(ui::Screen::main().pixelSize(), {double(w), double(h)});
  const uint32_t id = SDL_GetWindowID(sdl.window);
  do {
    base::RunLoop::main().runPending();
    present(sdl, viewport);
  } while (presented(id));
  return true;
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
  // From here the main thread tears down (the snapshot, the delegate's last work, the drain)
  // and turns the loop only to drain: its silence is no stall.
  sdk::CrashReporter::shared().applicationWillTerminate();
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
