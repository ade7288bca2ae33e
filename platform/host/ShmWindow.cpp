#include "platform/host/ShmWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cmath>

// Last: the X11 headers define macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace host {

namespace {
// How long the server may take over reading a window's pixels before they are written anyway: a
// server that stopped answering is not waited for forever (its window then tears, nothing
// worse).
constexpr double kLongestWait = 1.0;

// Errors while a segment is attached: a server that cannot reach this process's memory (a
// display elsewhere) refuses it.
int gAttachErrors = 0;
int countAttachError(Display*, XErrorEvent*) {
  ++gAttachErrors;
  return 0;
}
}  // namespace

struct ShmWindow::Segment {
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  int width = 0, height = 0;
};

std::unique_ptr<ShmWindow> ShmWindow::create(Display* display, unsigned long window, Size size) {
  if (!display || !window || !size || !XShmQueryExtension(display))
    return nullptr;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual ||
      attributes.visual->red_mask != 0xff0000 || attributes.visual->green_mask != 0xff00 ||
      attributes.visual->blue_mask != 0xff || (attributes.depth != 24 && attributes.depth != 32))
    return nullptr;
  std::unique_ptr<ShmWindow> made(
      new ShmWindow(display, window, attributes.visual, attributes.depth, std::move(size)));
  made->gc_ = XCreateGC(display, window, 0, nullptr);
  // Made at once: a server that cannot share memory gives nothing here, and the caller another
  // way to the window.
  if (!made->gc_ || !made->pixels())
    return nullptr;
  return made;
}

std::unique_ptr<ShmWindow> ShmWindow::createForWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  return create(info.info.x11.display, info.info.x11.window, [window] {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return std::pair<int, int>(w, h);
  });
}

ShmWindow::ShmWindow(Display* display, unsigned long window, void* visual, int depth, Size size)
    : display_(display), window_(window), visual_(visual), depth_(depth), size_(std::move(size)) {}

ShmWindow::~ShmWindow() {
  freeSegment();
  if (gc_)
    XFreeGC(display_, gc_);
}

std::unique_ptr<ShmWindow::Segment> ShmWindow::makeSegment(int width, int height) {
  auto s = std::make_unique<Segment>();
  s->width = width;
  s->height = height;
  s->image = XShmCreateImage(display_, static_cast<Visual*>(visual_), unsigned(depth_), ZPixmap,
                             nullptr, &s->info, unsigned(width), unsigned(height));
  if (!s->image)
    return nullptr;
  const auto dropImage = [&] {
    s->image->data = nullptr;
    XDestroyImage(s->image);
  };
  if (s->image->bits_per_pixel != 32 || s->image->bytes_per_line < width * 4) {
    dropImage();
    return nullptr;
  }
  s->info.shmid =
      shmget(IPC_PRIVATE, size_t(s->image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
  if (s->info.shmid < 0) {
    dropImage();
    return nullptr;
  }
  void* at = shmat(s->info.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(s->info.shmid, IPC_RMID, nullptr);
    dropImage();
    return nullptr;
  }
  s->info.shmaddr = s->image->data = static_cast<char*>(at);
  s->info.readOnly = True;  // the server only reads it
  const int errorsBefore = gAttachErrors;
  auto* const previous = XSetErrorHandler(countAttachError);
  const bool attached = XShmAttach(display_, &s->info);
  XSync(display_, False);
  XSetErrorHandler(previous);
  // Attached by the server (or refused): the segment goes once both let go of it.
  shmctl(s->info.shmid, IPC_RMID, nullptr);
  if (!attached || gAttachErrors != errorsBefore) {
    shmdt(at);
    dropImage();
    return nullptr;
  }
  return s;
}

void ShmWindow::freeSegment() {
  if (!segment_)
    return;
  // The server lets go after the showings sent before: they are taken first.
  XShmDetach(display_, &segment_->info);
  XFlush(display_);
  shmdt(segment_->info.shmaddr);
  segment_->image->data = nullptr;
  XDestroyImage(segment_->image);
  segment_.reset();
}

bool ShmWindow::busy() {
  if (unread_ == 0)
    return false;
  // Xlib counts request numbers in an unsigned long that does not wrap within a run.
  if (LastKnownRequestProcessed(display_) < unread_)
    XEventsQueued(display_, QueuedAfterReading);
  if (LastKnownRequestProcessed(display_) < unread_)
    return true;
  unread_ = 0;
  return false;
}

void ShmWindow::waitUntilRead(double seconds) {
  using Steady = std::chrono::steady_clock;
  const auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                         std::chrono::duration<double>(seconds));
  XFlush(display_);
  while (busy()) {
    const auto left = std::chrono::duration<double, std::milli>(until - Steady::now()).count();
    if (left <= 0) {
      unread_ = 0;
      return;
    }
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&fd, 1, int(std::ceil(left)));
  }
}

std::optional<PixelFrame> ShmWindow::pixels() {
  const auto [width, height] = size_();
  if (width <= 0 || height <= 0)
    return std::nullopt;
  waitUntilRead(kLongestWait);
  if (!segment_ || segment_->width != width || segment_->height != height) {
    freeSegment();
    segment_ = makeSegment(width, height);
  }
  if (!segment_)
    return std::nullopt;
  return PixelFrame{reinterpret_cast<uint8_t*>(segment_->image->data),
                    segment_->image->bytes_per_line, width, height};
}

void ShmWindow::put(const std::vector<PixelRect>& places) {
  if (!segment_)
    return;
  for (const auto& p : places) {
    const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
    const int x1 = std::min(p.x + p.width, segment_->width);
    const int y1 = std::min(p.y + p.height, segment_->height);
    if (x1 > x0 && y1 > y0) {
      // Completions come in order: the last one tells for all.
      unread_ = NextRequest(display_);
      XShmPutImage(display_, window_, gc_, segment_->image, x0, y0, x0, y0, unsigned(x1 - x0),
                   unsigned(y1 - y0), True);
    }
  }
  XFlush(display_);
}

}  // namespace host
