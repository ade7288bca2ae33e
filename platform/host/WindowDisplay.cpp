#include "platform/host/WindowDisplay.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/base/Log.h"
#include "platform/host/Compositor.h"
#include "platform/host/GlTarget.h"
#include "platform/host/RendererChoice.h"
#include "platform/host/ShmWindow.h"
#include "platform/host/SoftwareTarget.h"
#include "platform/host/Viewport.h"
#include "platform/ui/Window.h"

// Last: the X11 headers (also under SDL_syswm.h) define macros (None, Bool, Status...).
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace host {

namespace {

// What GL would draw with on `window`'s display, as far as the display says without a renderer
// made: yes, no, or unknown (not X11).
enum class Card { Yes, No, Unknown };
Card graphicsCard(SDL_Window* window, std::string& why) {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software && *software && std::strcmp(software, "0") != 0) {
    why = "LIBGL_ALWAYS_SOFTWARE is set";
    return Card::No;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return Card::Unknown;
  Display* display = info.info.x11.display;
  int opcode = 0, event = 0, error = 0;
  for (const char* direct : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(display, direct, &opcode, &event, &error)) {
      why = std::string("the display offers ") + direct;
      return Card::Yes;
    }
  }
  why = "the display offers no direct rendering";
  return Card::No;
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

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(const std::string& title,
                                                   gfx::Size size,
                                                   std::function<void()> presented) {
  std::unique_ptr<WindowDisplay> display(new WindowDisplay());
  display->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      static_cast<int>(size.width), static_cast<int>(size.height),
                                      SDL_WINDOW_RESIZABLE);
  if (!display->window_ || !display->chooseTarget())
    return nullptr;
  display->target_->setPresented(std::move(presented));
  display->compositor_ = std::make_unique<Compositor>(*display->target_);
  return display;
}

bool WindowDisplay::chooseTarget() {
  // A value that names no choice is the program's to refuse; here it chooses by itself.
  const RendererChoice asked = askedRenderer().value_or(RendererChoice::Automatic);
  std::string why = "asked for";
  const Card card = asked == RendererChoice::Automatic ? graphicsCard(window_, why) : Card::Unknown;
  if (asked == RendererChoice::Gpu || (asked == RendererChoice::Automatic && card != Card::No)) {
    if (auto gl = GlTarget::create(window_)) {
      if (card == Card::Unknown && asked != RendererChoice::Gpu && gl->drawsOnCpu()) {
        why = "GL draws on the CPU here";
      } else {
        base::Log::detail("host: a graphics card composes the window (" + why + ")");
        target_ = std::move(gl);
        return true;
      }
    }
  }
  base::Log::detail("host: the window composes itself on the CPU (" + why + ")");
  composesOnCpu_ = true;
  SDL_Window* window = window_;
  // The window's pixels in memory the X server shares.
  shm_ = ShmWindow::createForWindow(window);
  if (shm_) {
    ShmWindow* shm = shm_.get();
    target_ = std::make_unique<SoftwareTarget>(
        [shm] { return shm->pixels(); },
        [shm](const std::vector<PixelRect>& places) { shm->put(places); });
    return true;
  }
  // Else SDL's window surface (shared memory on X11 too, waited for at each present): by default
  // SDL would put it through a GL texture of its own, on the same CPU renderer again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!windowPixels(window))
    return false;
  target_ = std::make_unique<SoftwareTarget>([window] { return windowPixels(window); },
                                             [window](const std::vector<PixelRect>& places) {
                                               std::vector<SDL_Rect> rects;
                                               rects.reserve(places.size());
                                               for (const auto& p : places)
                                                 rects.push_back({p.x, p.y, p.width, p.height});
                                               SDL_UpdateWindowSurfaceRects(window, rects.data(),
                                                                            int(rects.size()));
                                             });
  return true;
}

WindowDisplay::~WindowDisplay() {
  compositor_.reset();
  target_.reset();
  shm_.reset();
  if (window_)
    SDL_DestroyWindow(window_);
}

bool WindowDisplay::busy() {
  return shm_ && shm_->busy();
}

void WindowDisplay::present(const Viewport& viewport) {
  auto window = ui::Window::keyWindow();
  if (!window)
    return;
  const gfx::Rect picture = viewport.pictureRect();
  const gfx::Size points = window->bounds().size;
  // The views are drawn at the window's own scale: text and edges land on the window's pixels
  // as sharp as it can show them, and no picture of the phone's size is drawn to be shrunk.
  const double scale = points.width > 0 ? picture.width() / points.width : 1;
  target_->setPlacement(picture);
  compositor_->compose(*window, scale);
}

}  // namespace host
