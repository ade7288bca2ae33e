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

// A window's pixels in memory shared with its X server (MIT-SHM), handed over a place at a time.
// The rule: the pixels are written only after the server said it is done reading what was
// handed over last. Each handing over asks for the server's completion event, which arrives on
// the connection the window's loop polls; until it is in, busy() says so and the loop waits for
// it there, with no round trip (SDL's window surface waits for the server's answer at each
// present: the loop put to sleep and woken again, which cost the live window as much as all its
// animations). pixels() itself never hands out memory the server may still be reading: it waits
// for the completion where the loop did not. Made only where the server shares memory with this
// process and the window's pixels are 32-bit 0x__RRGGBB words. One thread at a time, on the
// connection the window's loop uses.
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
  // cannot be made). Waits first, if need be, until the server has read what was handed over.
  std::optional<PixelFrame> pixels();
  // Hands `places` of the pixels to the server.
  void put(const std::vector<PixelRect>& places);
  // Whether the server may still be reading what was handed over last (the completion is not
  // in yet). Takes in what the connection holds, without waiting.
  bool busy();

 private:
  struct Segment;
  ShmWindow(_XDisplay* display, unsigned long window, void* visual, int depth, Size size);
  std::unique_ptr<Segment> makeSegment(int width, int height);
  void freeSegment();
  // Waits until the server has read what was handed over, `seconds` at most.
  void waitUntilRead(double seconds);

  _XDisplay* display_;
  unsigned long window_;
  void* visual_;  // the window's Visual
  int depth_;
  Size size_;
  _XGC* gc_ = nullptr;
  std::unique_ptr<Segment> segment_;
  // The request number of the last handing over whose completion is not in yet (0: none). The
  // server's events carry the number of the last request it processed: once Xlib read any with
  // this number or a later one, whoever took the event off the queue, the server is done.
  unsigned long unread_ = 0;
};

}  // namespace host
