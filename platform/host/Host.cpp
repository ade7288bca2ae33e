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
#include "platform/host/InputRouter.h"
#include "platform/host/SdlClipboard.h"
#include "platform/host/ShmWindow.h"
#include "platform/host/SoftwareTarget.h"
#include "platform/host/Viewport.h"
#include "platform/host/WindowWait.h"
#include "platform/host/XRenderTarget.h"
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

// The display through SDL's renderer (GL on a desktop with a graphics card): the composed layer
// and the videos' pictures as textures, scaled by the renderer into the picture's place in the
// window.
struct RendererTarget : CompositorTarget {
  SDL_Renderer* renderer = nullptr;
  // A texture a layer, made as the layer first takes pixels.
  std::vector<SDL_Texture*> layers;
  int width = 0, height = 0;
  struct Video {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  std::vector<Video> videos;
  struct Sprite {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  std::unordered_map<uint64_t, Sprite> sprites;
  // Where the picture goes in the window, in window pixels (set before each composing).
  gfx::Rect picture;
  SDL_BlendMode layerBlend = SDL_BLENDMODE_BLEND;

  explicit RendererTarget(SDL_Renderer* r) : renderer(r) {
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // A renderer without custom blending: the plain blend is close (dark fringes on
    // translucent edges) and better than no window.
    SDL_Texture* probe =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (probe && SDL_SetTextureBlendMode(probe, premultiplied) == 0)
      layerBlend = premultiplied;
    if (probe)
      SDL_DestroyTexture(probe);
  }
  ~RendererTarget() override {
    for (auto& [id, sprite] : sprites)
      SDL_DestroyTexture(sprite.texture);
    for (auto& v : videos) {
      if (v.texture)
        SDL_DestroyTexture(v.texture);
    }
    for (SDL_Texture* layer : layers) {
      if (layer)
        SDL_DestroyTexture(layer);
    }
    SDL_DestroyRenderer(renderer);
  }
  RendererTarget(const RendererTarget&) = delete;
  RendererTarget& operator=(const RendererTarget&) = delete;

  bool resizeLayers(int w, int h) override {
    for (size_t i = 0; i < layers.size(); ++i)
      dropLayer(i);
    width = w;
    height = h;
    return true;
  }

  void updateLayer(size_t index,
                   const gfx::Region& changed,
                   const uint8_t* pixels,
                   int stride) override {
    if (index >= layers.size())
      layers.resize(index + 1, nullptr);
    SDL_Texture*& layer = layers[index];
    if (!layer) {
      // Cairo's ARGB32 is SDL's ARGB8888 (both a 32-bit word in the machine's order), already
      // premultiplied: blended as such, no pixel is touched on the way.
      layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
      if (!layer)
        return;
      SDL_SetTextureBlendMode(layer, layerBlend);
    }
    for (const auto& r : changed.rects()) {
      const int x = int(r.x()), y = int(r.y());
      const SDL_Rect rect{x, y, int(r.width()), int(r.height())};
      SDL_UpdateTexture(layer, &rect, pixels + size_t(y) * size_t(stride) + size_t(x) * 4, stride);
    }
  }

  void dropLayer(size_t index) override {
    if (index < layers.size() && layers[index]) {
      SDL_DestroyTexture(layers[index]);
      layers[index] = nullptr;
    }
  }

  bool updateVideo(size_t slot, const ui::VideoPlanes& planes) override {
    if (slot >= videos.size())
      videos.resize(slot + 1);
    Video& v = videos[slot];
    if (!v.texture || v.width != planes.width || v.height != planes.height) {
      if (v.texture)
        SDL_DestroyTexture(v.texture);
      v.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                    planes.width, planes.height);
      v.width = planes.width;
      v.height = planes.height;
      if (!v.texture)
        return false;
    }
    return SDL_UpdateYUVTexture(v.texture, nullptr, planes.y, planes.strideY, planes.u,
                                planes.strideUV, planes.v, planes.strideUV) == 0;
  }

  bool updateSprite(uint64_t id,
                    int w,
                    int h,
                    const uint8_t* pixels,
                    int stride,
                    const PixelRect& changed) override {
    Sprite& sprite = sprites[id];
    PixelRect part = changed;
    if (!sprite.texture || sprite.width != w || sprite.height != h) {
      if (sprite.texture)
        SDL_DestroyTexture(sprite.texture);
      sprite.texture =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
      if (!sprite.texture) {
        sprites.erase(id);
        return false;
      }
      SDL_SetTextureBlendMode(sprite.texture, layerBlend);
      sprite.width = w;
      sprite.height = h;
      part = {0, 0, w, h};
    }
    const SDL_Rect rect{part.x, part.y, part.width, part.height};
    return SDL_UpdateTexture(sprite.texture, &rect,
                             pixels + size_t(part.y) * size_t(stride) + size_t(part.x) * 4,
                             stride) == 0;
  }

  void dropSprite(uint64_t id) override {
    auto it = sprites.find(id);
    if (it == sprites.end())
      return;
    SDL_DestroyTexture(it->second.texture);
    sprites.erase(it);
  }

  void show(const std::vector<VideoQuad>& quads,
            const std::vector<ShownItem>& items,
            const gfx::Region& changed) override {
    (void)changed;  // drawn whole each time
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const double sx = picture.width() / std::max(1, width);
    const double sy = picture.height() / std::max(1, height);
    const auto toWindow = [&](const gfx::Rect& r) {
      return SDL_FRect{float(picture.x() + r.x() * sx), float(picture.y() + r.y() * sy),
                       float(r.width() * sx), float(r.height() * sy)};
    };
    const auto clipTo = [&](const gfx::Rect& r) {
      const SDL_FRect clip = toWindow(r);
      const int x0 = int(std::lround(clip.x)), y0 = int(std::lround(clip.y));
      const SDL_Rect clipRect{x0, y0, int(std::lround(clip.x + clip.w)) - x0,
                              int(std::lround(clip.y + clip.h)) - y0};
      SDL_RenderSetClipRect(renderer, &clipRect);
    };
    for (const auto& q : quads) {
      if (q.slot >= videos.size() || !videos[q.slot].texture)
        continue;
      const SDL_FRect destination = toWindow(q.destination);
      clipTo(q.clip);
      SDL_RenderCopyF(renderer, videos[q.slot].texture, nullptr, &destination);
    }
    const SDL_FRect all = toWindow(gfx::Rect(0, 0, width, height));
    bool first = quads.empty();
    for (const auto& item : items) {
      if (item.kind == ShownItem::Kind::Layer) {
        if (item.layer >= layers.size() || !layers[item.layer])
          continue;
        SDL_Texture* layer = layers[item.layer];
        SDL_RenderSetClipRect(renderer, nullptr);
        // Over black alone a premultiplied layer is its own picture: copied, not blended.
        SDL_SetTextureBlendMode(layer, first ? SDL_BLENDMODE_NONE : layerBlend);
        SDL_RenderCopyF(renderer, layer, nullptr, &all);
        first = false;
        continue;
      }
      const SpriteQuad& q = item.sprite;
      auto it = sprites.find(q.id);
      if (it == sprites.end())
        continue;
      const Sprite& sprite = it->second;
      // Premultiplied: the alpha scales every channel.
      const auto level = static_cast<Uint8>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
      SDL_SetTextureColorMod(sprite.texture, level, level, level);
      SDL_SetTextureAlphaMod(sprite.texture, level);
      const SDL_FRect destination = toWindow(gfx::Rect(q.x, q.y, sprite.width, sprite.height));
      clipTo(gfx::Rect(q.clip.x, q.clip.y, q.clip.width, q.clip.height));
      SDL_RenderCopyF(renderer, sprite.texture, nullptr, &destination);
      first = false;
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderPresent(renderer);
    ++gPresents;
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

// Whether `renderer` draws on the CPU: SDL's own software renderer, or GL without a graphics
// card (Mesa's rasterizers, as under a virtual display).
bool rendersOnCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name)
    return false;
  if (std::strcmp(info.name, "software") == 0 || (info.flags & SDL_RENDERER_SOFTWARE))
    return true;
  if (std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name)
    return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (gl.find(software) != std::string::npos) {
      base::Log::detail("host: GL draws on the CPU here (" + gl + "); the window composes itself");
      return true;
    }
  }
  return false;
}

// How the window's pictures reach the display: CASTNOVA_RENDERER=software, =xrender or =gpu
// chooses; otherwise the renderer is asked and one that draws on the CPU gives way to the
// composing done here. The X server composing in its stead (RENDER) spares the app a little but
// costs the server more than it spares where the server draws on the CPU too (under a virtual
// display: app 1.8 points of a core less, server 5.3 more), so it is there only when asked for.
enum class Display { Automatic, Software, XRender, Gpu };
Display askedDisplay() {
  const char* asked = std::getenv("CASTNOVA_RENDERER");
  if (asked && std::strcmp(asked, "software") == 0)
    return Display::Software;
  if (asked && std::strcmp(asked, "xrender") == 0)
    return Display::XRender;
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
  std::unique_ptr<RendererTarget> renderer;
  std::unique_ptr<SoftwareTarget> software;
  std::unique_ptr<XRenderTarget> xrender;
  std::unique_ptr<ShmWindow> shm;
  std::unique_ptr<Compositor> compositor;

  ~Sdl() {
    compositor.reset();
    renderer.reset();
    software.reset();
    shm.reset();
    xrender.reset();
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
  if (sdl.software)
    sdl.software->setOrigin(int(std::lround(picture.x())), int(std::lround(picture.y())));
  else if (sdl.xrender)
    sdl.xrender->setOrigin(int(std::lround(picture.x())), int(std::lround(picture.y())));
  else
    sdl.renderer->picture = picture;
  sdl.compositor->compose(*window, scale);
}

SDL_Window* createWindow(const std::string& title, gfx::Size size) {
  return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          static_cast<int>(size.width), static_cast<int>(size.height),
                          SDL_WINDOW_RESIZABLE);
}

// Opens the window of `size` pixels with its display and compositor (SDL's video is up).
bool openWindow(Sdl& sdl, const std::string& title, gfx::Size size) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  const Display asked = askedDisplay();
  sdl.window = createWindow(title, size);
  if (!sdl.window)
    return false;
  if (asked != Display::Software && asked != Display::XRender) {
    if (SDL_Renderer* r = SDL_CreateRenderer(sdl.window, -1, 0)) {
      if (asked == Display::Gpu || !rendersOnCpu(r)) {
        sdl.renderer = std::make_unique<RendererTarget>(r);
      } else {
        SDL_DestroyRenderer(r);
      }
    }
  }
  if (!sdl.renderer && asked == Display::XRender) {
    // The X server composes as a graphics card would, with the pictures in its own memory.
    sdl.xrender = XRenderTarget::createForWindow(sdl.window, [] { ++gPresents; });
    if (sdl.xrender) {
      base::Log::detail(std::string("host: the X server composes the window (RENDER") +
                        (sdl.xrender->sharesMemory() ? ", shared memory)" : ")"));
      sdl.compositor = std::make_unique<Compositor>(*sdl.xrender);
      return true;
    }
    base::Log::detail("host: the X server cannot compose the window; the window composes itself");
  }
  if (!sdl.renderer) {
    SDL_Window* window = sdl.window;
    // The window's pixels in memory the X server shares, handed over without waiting for it.
    sdl.shm = ShmWindow::createForWindow(window);
    if (sdl.shm) {
      ShmWindow* shm = sdl.shm.get();
      sdl.software = std::make_unique<SoftwareTarget>([shm] { return shm->pixels(); },
                                                      [shm](const std::vector<PixelRect>& places) {
                                                        shm->put(places);
                                                        ++gPresents;
                                                      });
      sdl.compositor = std::make_unique<Compositor>(*sdl.software);
      return true;
    }
    // Else SDL's window surface (shared memory on X11 too, waited for at each present): by
    // default SDL would put it through a GL texture of its own, on the same CPU renderer again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!windowPixels(sdl.window))
      return false;
    sdl.software = std::make_unique<SoftwareTarget>(
        [window] { return windowPixels(window); },
        [window](const std::vector<PixelRect>& places) {
          std::vector<SDL_Rect> rects;
          rects.reserve(places.size());
          for (const auto& p : places)
            rects.push_back({p.x, p.y, p.width, p.height});
          SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size()));
          ++gPresents;
        });
    sdl.compositor = std::make_unique<Compositor>(*sdl.software);
    return true;
  }
  // The camera's pictures are converted as the kit converts them for pictures taken.
  SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_BT601);
  sdl.compositor = std::make_unique<Compositor>(*sdl.renderer);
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
  FramePacer pacer(sdl.software || sdl.xrender ? std::max(displayInterval, kSoftwareFrameInterval)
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
  auto handle = [&](const SDL_Event& e) {
    // What the window showed is gone: the server's copy of it goes back whole.
    if (sdl.xrender && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
      sdl.xrender->exposed();
    return wait.take(e) || router.handle(e);
  };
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
