#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"

struct SDL_Window;

namespace host {

class Compositor;
class CompositorTarget;
class ShmWindow;
class Viewport;

// The desktop window and what composes the key window into it, chosen once as it opens and told
// in the log: the GL target (GlTarget) where a graphics card draws, the CPU composition
// (SoftwareTarget) into the window's own pixels where none does. Which is which is learnt
// without making a renderer: on X11, a display that offers no direct rendering (no DRI3, DRI2 or
// the vendor's own GLX) or LIBGL_ALWAYS_SOFTWARE leaves GL to Mesa's rasteriser on the CPU, and a
// renderer made only to be asked kept its libraries and memory (some 60 MB) after it was gone.
// Elsewhere the renderer is made and asked. CASTNOVA_RENDERER=software or =gpu chooses by hand.
// The CPU composition writes into memory shared with the X server (ShmWindow) where it can,
// else into SDL's window surface. Main thread only.
class WindowDisplay {
 public:
  // Opens a window of `size` pixels titled `title` (SDL's video is up); `presented` is called
  // each time a showing reaches the display. Null where no window opens.
  static std::unique_ptr<WindowDisplay> open(const std::string& title,
                                             gfx::Size size,
                                             std::function<void()> presented);
  ~WindowDisplay();
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  SDL_Window* window() const { return window_; }
  // Whether the window is composed on the CPU, where a frame costs what it changes.
  bool composesOnCpu() const { return composesOnCpu_; }
  // Whether the server may still be reading the last showing: a present now would wait for it.
  bool busy();
  // Composes the key window into the picture's place of `viewport` and shows what changed.
  void present(const Viewport& viewport);

 private:
  WindowDisplay() = default;
  bool chooseTarget();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<ShmWindow> shm_;
  std::unique_ptr<CompositorTarget> target_;
  bool composesOnCpu_ = false;
  std::unique_ptr<Compositor> compositor_;
};

}  // namespace host
