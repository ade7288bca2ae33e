#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/CompositorTarget.h"
#include "platform/host/SoftwareTarget.h"

struct SDL_Window;
struct _XDisplay;
struct _XGC;

namespace host {

// A window's pixels in memory shared with its X server (MIT-SHM), handed over a place at a time
// without waiting for the server. SDL's window surface waits for the server's answer at each
// present: a round trip, the loop put to sleep and woken again, which cost the live window as
// much as all its animations. Every place written is handed over once written, so a showing
// the server takes late only lags behind and the next one puts it right. Made only where the
// server shares memory with this process and the window's pixels are 32-bit 0x__RRGGBB words.
// Main thread only, on the connection the window's loop uses.
class ShmWindow {
 public:
  // The window's size in pixels now.
  using Size = std::function<std::pair<int, int>()>;
  static std::unique_ptr<ShmWindow> create(_XDisplay* display, unsigned long window, Size size);
  // The same for an SDL window on X11 (null on any other video driver).
  static std::unique_ptr<ShmWindow> createForWindow(SDL_Window* window);
  ~ShmWindow();
  ShmWindow(const ShmWindow&) = delete;
  ShmWindow& operator=(const ShmWindow&) = delete;

  // The pixels at the window's size now, made again when it changed (nothing where they
  // cannot be made).
  std::optional<PixelFrame> pixels();
  // Hands `places` of the pixels to the server.
  void put(const std::vector<PixelRect>& places);

 private:
  struct Segment;
  ShmWindow(_XDisplay* display, unsigned long window, void* visual, int depth, Size size);
  std::unique_ptr<Segment> makeSegment(int width, int height);
  void freeSegment();

  _XDisplay* display_;
  unsigned long window_;
  void* visual_;  // the window's Visual
  int depth_;
  Size size_;
  _XGC* gc_ = nullptr;
  std::unique_ptr<Segment> segment_;
};

}  // namespace host
