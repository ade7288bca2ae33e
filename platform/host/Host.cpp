#include "platform/host/Host.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace host {

namespace {
std::atomic<bool> gStop{false};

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
    std::fprintf(stderr, "host: cannot write %s\n", path.c_str());
}

// Runs the loop for `seconds` (or until stop()), in slices so stop() is seen.
void runHeadless(double seconds) {
  auto& loop = base::RunLoop::main();
  const double slice = 1.0 / 60;
  double ran = 0;
  while (!gStop && (seconds <= 0 || ran < seconds)) {
    const double step = seconds > 0 ? std::min(slice, seconds - ran) : slice;
    loop.runFor(step);
    ran += step;
  }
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
  bool fit() {
    const gfx::Size px = ui::Screen::main().pixelSize();
    const int w = static_cast<int>(px.width), h = static_cast<int>(px.height);
    if (w == width && h == height && texture)
      return true;
    width = w;
    height = h;
    SDL_SetWindowSize(window, w, h);
    if (texture)
      SDL_DestroyTexture(texture);
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    return texture != nullptr;
  }
};

void present(Sdl& sdl) {
  auto window = ui::Window::keyWindow();
  if (!window || !window->takeNeedsDisplay())
    return;
  if (!sdl.fit())
    return;
  auto image = window->snapshotImage();
  if (!image || image->pixelWidth() != sdl.width || image->pixelHeight() != sdl.height)
    return;
  const std::vector<uint8_t> rgba = image->rgbaPixels();
  SDL_UpdateTexture(sdl.texture, nullptr, rgba.data(), sdl.width * 4);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
  SDL_RenderPresent(sdl.renderer);
}

// One SDL event to the key window. Answers false when the run should end.
bool handle(const SDL_Event& e, bool& mouseDown) {
  auto window = ui::Window::keyWindow();
  const double scale = ui::Screen::main().scale();
  auto point = [&](int x, int y) { return gfx::Point{x / scale, y / scale}; };
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && window) {
        mouseDown = true;
        window->sendTouch(ui::TouchPhase::Began, point(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown && window)
        window->sendTouch(ui::TouchPhase::Moved, point(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
        mouseDown = false;
        if (window)
          window->sendTouch(ui::TouchPhase::Ended, point(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEWHEEL:
      if (window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const double steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        window->sendWheel(point(x, y), steps);
      }
      break;
    case SDL_TEXTINPUT:
      if (window)
        window->sendText(e.text.text);
      break;
    case SDL_KEYDOWN:
      if (!window)
        break;
      switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE:
          window->sendBackspace();
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          window->sendReturn();
          break;
        case SDLK_F2:
          ui::Screen::main().rotate();
          window->setNeedsDisplay();
          break;
        default:
          break;
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED && window)
        window->setNeedsDisplay();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        ui::Application::shared().resignActive();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        ui::Application::shared().becomeActive();
      // Minimised is the desktop's "home button": the application goes to the background.
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        ui::Application::shared().enterBackground();
      if (e.window.event == SDL_WINDOWEVENT_RESTORED)
        ui::Application::shared().becomeActive();
      break;
    default:
      break;
  }
  return true;
}

int runWindowed(const Options& options) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "host: no display (%s); running headless\n", SDL_GetError());
    runHeadless(options.maxSeconds);
    return 0;
  }
  Sdl sdl;
  const gfx::Size px = ui::Screen::main().pixelSize();
  sdl.window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       static_cast<int>(px.width), static_cast<int>(px.height), 0);
  if (sdl.window)
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (!sdl.window || !sdl.renderer) {
    std::fprintf(stderr, "host: cannot open a window (%s); running headless\n", SDL_GetError());
    runHeadless(options.maxSeconds);
    return 0;
  }
  SDL_StartTextInput();
  bool mouseDown = false;
  auto& loop = base::RunLoop::main();
  const double start = base::Clock::current().monotonic();
  while (!gStop) {
    SDL_Event e;
    bool quit = false;
    while (SDL_PollEvent(&e)) {
      if (!handle(e, mouseDown))
        quit = true;
    }
    if (quit)
      break;
    loop.runFor(1.0 / 60);
    present(sdl);
    if (options.maxSeconds > 0 && base::Clock::current().monotonic() - start >= options.maxSeconds)
      break;
  }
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

void stop() {
  gStop = true;
  base::RunLoop::main().stop();
}

int run(ui::Application& application, const Options& options) {
  gStop = false;
  base::RunLoop::main().bindToCurrentThread();
  application.launch();
  int code = 0;
  if (isHeadless(options))
    runHeadless(options.maxSeconds);
  else
    code = runWindowed(options);
  writeSnapshot(options.snapshotPath);
  application.enterBackground();
  application.terminate();
  return code;
}

}  // namespace host
