/*
 * Composes a window's picture on the X server through XRender, into a back pixmap that is then
 * copied to the window. The picture has three parts: an uploaded layer, video pictures scaled into
 * place, and sprites blended over them. Uploads pass through shared memory when the server accepts
 * it, and through the connection otherwise. One error handler for the whole process matches X
 * errors to targets by ranges of request serials, which OwnRequests scopes open and close and
 * sync() retires; a matched error is counted rather than ending the process. show() uploads new
 * pixels, finds what changed since the last showing (or takes the whole window), composes only
 * there, flushes, and keeps what it showed for the next comparison. At most one showing's requests
 * stay unsynced: the next showing, or a write into shared memory, syncs first.
 */
#include "platform/host/XRenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/base/SequenceChecker.h"
#include "platform/host/PixelRects.h"

// Last: the X11 headers define macros (None, Bool, Status...) that would clash with names above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace host {

namespace {
using rects::intersection;
using rects::isEmpty;
using rects::landing;
using rects::outward;
using rects::unite;

// More places than this in one showing are composed as the one place around them all.
constexpr size_t kMostPlaces = 16;

// Shifts a place by an offset, keeping its size; show() uses it to move layer places into window
// coordinates by the origin.
PixelRect moved(const PixelRect& r, int dx, int dy) {
  return {r.x + dx, r.y + dy, r.width, r.height};
}

// Narrows each place to XRectangle's 16-bit fields without a range check; the places that reach
// here have been tidied against the window.
std::vector<XRectangle> toX(const std::vector<PixelRect>& places) {
  std::vector<XRectangle> out;
  out.reserve(places.size());
  for (const auto& p : places)
    out.push_back({short(p.x), short(p.y), static_cast<unsigned short>(p.width),
                   static_cast<unsigned short>(p.height)});
  return out;
}

// The first byte in memory of the 16-bit value 1 is 1 only on a little-endian host, so images are
// marked with the byte order the CPU wrote their pixels in.
int nativeByteOrder() {
  const uint16_t one = 1;
  uint8_t first = 0;
  std::memcpy(&first, &one, 1);
  return first ? LSBFirst : MSBFirst;
}

// The requests a target sent whose errors the server may still report, by connection. Xlib
// reports an error long after its request, from whichever call reads the connection next
// (SDL's event pump, often): one handler for the process tells the targets' errors, which are
// counted, from everyone else's, which go to the handler that was there before (SDL's, which
// ends the process as Xlib's own does).
struct Requests {
  // Errors from any other connection never match this entry.
  Display* display = nullptr;
  // Ranges [first, end) of request serials; the open one runs from `openFrom` on.
  std::vector<std::pair<unsigned long, unsigned long>> closed;
  // True while an OwnRequests scope is alive; its range has no end yet.
  bool open = false;
  unsigned long openFrom = 0;
  // Only ever grows; callers compare it before and after a batch of requests to tell whether that
  // batch failed.
  uint64_t errors = 0;
  // The kind of the last one (BadAccess, BadAlloc...).
  int lastError = 0;
};
// One entry per live target; the handler is installed when the first is pushed and the previous
// one put back when the last is erased.
std::vector<Requests*> gRequests;
XErrorHandler gPreviousHandler = nullptr;

// Example: with openFrom 120 open and closed {[100,110)}, serials 105 and 130 are counted; serial
// 115 goes to the previous handler. The first matching target takes the error.
int onXError(Display* display, XErrorEvent* error) {
  for (Requests* r : gRequests) {
    if (r->display != display)
      continue;
    // The open range has no end yet, so any serial from openFrom on counts.
    bool ours = r->open && error->serial >= r->openFrom;
    for (const auto& range : r->closed)
      ours = ours || (error->serial >= range.first && error->serial < range.second);
    if (ours) {
      ++r->errors;
      r->lastError = error->error_code;
      return 0;
    }
  }
  // With no handler before this one, an unmatched error is dropped.
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

// Marks the requests sent while it lives as the target's own.
class OwnRequests {
 public:
  // NextRequest is the serial the next request will carry, so the range starts with the first
  // request sent inside the scope.
  explicit OwnRequests(Requests& r) : r_(r) {
    r_.open = true;
    r_.openFrom = NextRequest(r_.display);
  }
  ~OwnRequests() {
    // A scope that sent nothing adds no range.
    const unsigned long end = NextRequest(r_.display);
    if (end > r_.openFrom)
      r_.closed.emplace_back(r_.openFrom, end);
    r_.open = false;
  }
  OwnRequests(const OwnRequests&) = delete;
  OwnRequests& operator=(const OwnRequests&) = delete;

 private:
  Requests& r_;
};

// Depth 32 takes ARGB32 (with alpha); every other depth takes RGB24.
XRenderPictFormat* standardFormat(Display* display, int depth) {
  return XRenderFindStandardFormat(display, depth == 32 ? PictStandardARGB32 : PictStandardRGB24);
}
}  // namespace

// A server pixmap with its picture; the client image and its memory exist only for kinds that
// upload through it (layer and video).
struct XRenderTarget::Surface {
  Pixmap pixmap = 0;
  ::Picture picture = 0;
  int width = 0, height = 0, depth = 0;
  // Where uploads go through: `width` words a row.
  XImage* image = nullptr;
  // Filled only when the segment was attached; freeSurface detaches it when `shared` is set.
  XShmSegmentInfo shm{};
  // True once XShmAttach was accepted on the client side; the server's verdict arrives as an error
  // after the next sync.
  bool shared = false;
  // Holds the pixels when memory is not shared. The image's data points into it, so the image's
  // data is cleared before XDestroyImage, which keeps Xlib from freeing this memory.
  std::vector<uint32_t> heap;
  // Rows are `width` 32-bit words; makeSurface refuses any image whose bits_per_pixel is not 32.
  uint32_t* pixels() const { return reinterpret_cast<uint32_t*>(image->data); }
};

// Kept on the heap so the address registered in gRequests stays the same for the target's whole
// life.
struct XRenderTarget::Trap {
  Requests r;
};

// Answers null when either handle is missing or open() fails; in that case the target's destructor
// still runs and takes its entry out of gRequests.
std::unique_ptr<XRenderTarget> XRenderTarget::create(_XDisplay* display,
                                                     unsigned long window,
                                                     WindowSize size,
                                                     Presented presented) {
  if (!display || !window)
    return nullptr;
  std::unique_ptr<XRenderTarget> target(
      new XRenderTarget(display, window, std::move(size), std::move(presented)));
  if (!target->open())
    return nullptr;
  return target;
}

// Works only under SDL's X11 video driver; under any other driver the answer is null.
std::unique_ptr<XRenderTarget> XRenderTarget::createForWindow(SDL_Window* window,
                                                              Presented presented) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  return create(
      info.info.x11.display, info.info.x11.window,
      [window] {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return std::pair<int, int>(w, h);
      },
      std::move(presented));
}

XRenderTarget::XRenderTarget(_XDisplay* display,
                             unsigned long window,
                             WindowSize size,
                             Presented presented)
    : display_(display),
      window_(window),
      windowSize_(std::move(size)),
      presented_(std::move(presented)),
      trap_(std::make_unique<Trap>()) {
  trap_->r.display = display;
  // The handler is installed only with the first target, and the previous handler is kept so that
  // other errors can be passed on to it.
  if (gRequests.empty())
    gPreviousHandler = XSetErrorHandler(onXError);
  gRequests.push_back(&trap_->r);
}

// Answers false without the RENDER extension, when the window's attributes cannot be read, or when
// any request sent during opening failed.
bool XRenderTarget::open() {
  int eventBase = 0, errorBase = 0;
  if (!XRenderQueryExtension(display_, &eventBase, &errorBase))
    return false;
  XWindowAttributes attributes{};
  {
    // Synchronous reply, so its error, if any, has been counted by the time the call returns.
    OwnRequests mine(trap_->r);
    const uint64_t before = trap_->r.errors;
    if (!XGetWindowAttributes(display_, window_, &attributes) || trap_->r.errors != before)
      return false;
  }
  XRenderPictFormat* format = XRenderFindVisualFormat(display_, attributes.visual);
  // makeSurface relies on both standard formats, so a server that lacks either one is refused up
  // front.
  if (!format || !standardFormat(display_, 32) || !standardFormat(display_, 24))
    return false;
  windowDepth_ = attributes.depth;
  windowFormat_ = format;
  // A display elsewhere has no memory to share; one that says it has may still refuse (the
  // first segment attached tells).
  sharesMemory_ = XShmQueryExtension(display_);
  OwnRequests mine(trap_->r);
  XGCValues values{};
  // No exposure events from XCopyArea, so the copies to the window put nothing into the event
  // queue the loop polls.
  values.graphics_exposures = False;
  windowGc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  // Syncs so that an error from creating the GC is counted before the answer is given.
  sync();
  return trap_->r.errors == 0;
}

XRenderTarget::~XRenderTarget() {
  {
    // Everything freed here is the target's own request, so errors from it are counted rather than
    // passed on.
    OwnRequests mine(trap_->r);
    for (auto& v : videos_) {
      if (v.surface)
        freeSurface(*v.surface);
    }
    for (auto& [id, s] : sprites_)
      freeSurface(*s.surface);
    for (Surface* s : {layer_.get(), back_.get()}) {
      if (s)
        freeSurface(*s);
    }
    for (GC gc : {windowGc_, gc24_, gc32_}) {
      if (gc)
        XFreeGC(display_, gc);
    }
    // Errors still on their way are the target's to count, not SDL's to end the process for.
    XSync(display_, False);
  }
  // After the sync above every error has been reported, so the entry can leave the handler's list.
  gRequests.erase(std::find(gRequests.begin(), gRequests.end(), &trap_->r));
  if (gRequests.empty())
    XSetErrorHandler(gPreviousHandler);
}

uint64_t XRenderTarget::errors() const {
  return trap_->r.errors;
}

// After this, the shared memory of earlier showings can be written again, and none of their errors
// are still on the way.
void XRenderTarget::sync() {
  // Waits until the server has processed every request sent, which runs the handler for each error
  // among them.
  XSync(display_, False);
  // readyToWrite() and show() compare this with shownUpTo_ to tell whether a showing may still be
  // read from.
  synced_ = NextRequest(display_);
  // Every error of what came before has been reported by now.
  trap_->r.closed.clear();
  if (trap_->r.open)
    trap_->r.openFrom = synced_;
}

std::unique_ptr<XRenderTarget::Surface> XRenderTarget::makeSurface(Kind kind,
                                                                   int width,
                                                                   int height) {
  // Sides outside 1..32767 give null, keeping sizes within X's 16-bit coordinates.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
    return nullptr;
  // The back surface takes the window's depth and format so that XCopyArea onto the window works;
  // video is opaque at 24; layer and sprites have alpha at 32.
  const int depth = kind == Kind::Back ? windowDepth_ : kind == Kind::Video ? 24 : 32;
  // Sprites are sent once through the connection (updateSprite), so they keep no client image.
  const bool uploaded = kind == Kind::Layer || kind == Kind::Video;
  const XRenderPictFormat* format = kind == Kind::Back
                                        ? static_cast<const XRenderPictFormat*>(windowFormat_)
                                        : standardFormat(display_, depth);
  auto s = std::make_unique<Surface>();
  s->width = width;
  s->height = height;
  s->depth = depth;
  const uint64_t before = trap_->r.errors;
  s->pixmap = XCreatePixmap(display_, window_, unsigned(width), unsigned(height), unsigned(depth));
  s->picture = XRenderCreatePicture(display_, s->pixmap, format, 0, nullptr);
  GC* madeGc = nullptr;
  if (uploaded) {
    // One GC per depth is shared by every surface of that depth, because a GC only works on
    // drawables of the depth it was made for.
    GC& gc = depth == 32 ? gc32_ : gc24_;
    if (!gc) {
      gc = XCreateGC(display_, s->pixmap, 0, nullptr);
      madeGc = &gc;
    }
    // Four bytes a pixel: 1920 by 1080 gives 8,294,400 bytes.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (sharesMemory_) {
      s->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      if (s->shm.shmid >= 0) {
        void* at = shmat(s->shm.shmid, nullptr, 0);
        // shmat signals failure with (void*)-1, not null.
        if (at != reinterpret_cast<void*>(-1)) {
          s->shm.shmaddr = static_cast<char*>(at);
          // The server only reads the segment.
          s->shm.readOnly = True;
          s->image = XShmCreateImage(display_, nullptr, unsigned(depth), ZPixmap, s->shm.shmaddr,
                                     &s->shm, unsigned(width), unsigned(height));
          if (s->image && XShmAttach(display_, &s->shm)) {
            s->shared = true;
          } else {
            shmdt(at);
          }
        }
        // Marks the segment for removal whether or not it was ever attached, so a failed attempt
        // leaves nothing behind.
        if (!s->shared) {
          shmctl(s->shm.shmid, IPC_RMID, nullptr);
          if (s->image) {
            // The memory belongs to the segment, not to Xlib, so it is detached from the image
            // before the image is destroyed.
            s->image->data = nullptr;
            XDestroyImage(s->image);
            s->image = nullptr;
          }
        }
      }
    }
    if (!s->shared) {
      // A failed allocation gives null instead of propagating.
      try {
        s->heap.assign(bytes / 4, 0);
      } catch (const std::bad_alloc&) {
        freeSurface(*s);
        return nullptr;
      }
      // Rows padded to 32 bits, width*4 bytes apart, matching the layout pixels() assumes.
      s->image = XCreateImage(display_, nullptr, unsigned(depth), ZPixmap, 0,
                              reinterpret_cast<char*>(s->heap.data()), unsigned(width),
                              unsigned(height), 32, width * 4);
    }
    if (s->image)
      s->image->byte_order = nativeByteOrder();
  }
  // Syncs so that errors from the pixmap, the picture and the attach are counted before the result
  // is judged.
  sync();
  if (s->shared) {
    // Attached by the server (or refused): the segment goes once both let go of it.
    shmctl(s->shm.shmid, IPC_RMID, nullptr);
  }
  // Any error since `before`, a missing picture, or an uploaded image that is not 32 bits a pixel
  // counts as failure.
  const bool failed = trap_->r.errors != before || !s->picture ||
                      (uploaded && (!s->image || s->image->bits_per_pixel != 32));
  if (failed && madeGc) {
    // Made for a pixmap that may not be there: made again with the next one.
    XFreeGC(display_, *madeGc);
    *madeGc = nullptr;
  }
  // The retry runs at most once, because sharesMemory_ is false when it does.
  if (failed && s->shared && trap_->r.lastError == BadAccess) {
    // The server cannot reach this memory (a display elsewhere claiming to share): the
    // connection carries pixels from now on.
    sharesMemory_ = false;
    freeSurface(*s);
    return makeSurface(kind, width, height);
  }
  if (failed) {
    freeSurface(*s);
    return nullptr;
  }
  if (kind == Kind::Video) {
    // Sampled as a renderer samples a texture: bilinear, the edge pixels repeated outward.
    XRenderPictureAttributes attributes{};
    attributes.repeat = RepeatPad;
    XRenderChangePicture(display_, s->picture, CPRepeat, &attributes);
    XRenderSetPictureFilter(display_, s->picture, FilterBilinear, nullptr, 0);
  }
  return s;
}

// Resets the surface afterwards, so freeing the same surface twice does nothing the second time.
void XRenderTarget::freeSurface(Surface& s) {
  if (s.picture)
    XRenderFreePicture(display_, s.picture);
  if (s.pixmap)
    XFreePixmap(display_, s.pixmap);
  if (s.shared) {
    // Detaches on the server, then in this process.
    XShmDetach(display_, &s.shm);
    shmdt(s.shm.shmaddr);
  }
  if (s.image) {
    s.image->data = nullptr;
    XDestroyImage(s.image);
  }
  s = Surface{};
}

// A heap image is copied by XPutImage while the call runs, so only shared memory can still be in
// use by a showing.
void XRenderTarget::readyToWrite(Surface& s) {
  // Only a showing sends what an image holds, and it ends with every later write waiting for it.
  if (s.shared && shownUpTo_ > synced_)
    sync();
}

void XRenderTarget::upload(Surface& s, const PixelRect& rect) {
  const GC gc = s.depth == 32 ? gc32_ : gc24_;
  // Source and destination share coordinates because the image and the pixmap have the same size.
  // send_event False means no completion event is sent, so waiting relies on sync().
  if (s.shared)
    XShmPutImage(display_, s.pixmap, gc, s.image, rect.x, rect.y, rect.x, rect.y,
                 unsigned(rect.width), unsigned(rect.height), False);
  else
    XPutImage(display_, s.pixmap, gc, s.image, rect.x, rect.y, rect.x, rect.y, unsigned(rect.width),
              unsigned(rect.height));
}

// Takes effect at the next show(), where a changed origin redraws the whole window.
void XRenderTarget::setOrigin(int x, int y) {
  originX_ = x;
  originY_ = y;
}

void XRenderTarget::exposed() {
  everything_ = true;
}

// On failure the size becomes 0 by 0, so later updateLayer calls clip to nothing and do nothing.
// Pending places go, and the next showing redraws everything.
bool XRenderTarget::resizeLayer(int width, int height) {
  BASE_DCHECK_MAIN_THREAD();
  OwnRequests mine(trap_->r);
  if (layer_)
    freeSurface(*layer_);
  layer_ = makeSurface(Kind::Layer, width, height);
  width_ = layer_ ? width : 0;
  height_ = layer_ ? height : 0;
  pending_.clear();
  everything_ = true;
  return layer_ != nullptr;
}

// Example: rect {-10,0,50,20} on a 100 by 100 layer cuts to {0,0,40,20}, and the copy reads each
// source row from 40 bytes in.
void XRenderTarget::updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride) {
  BASE_DCHECK_MAIN_THREAD();
  const PixelRect cut = intersection(rect, {0, 0, width_, height_});
  if (!layer_ || isEmpty(cut))
    return;
  OwnRequests mine(trap_->r);
  // Waits for the previous showing before overwriting memory the server may still be reading.
  readyToWrite(*layer_);
  const uint8_t* first =
      pixels + size_t(cut.y - rect.y) * size_t(stride) + size_t(cut.x - rect.x) * 4;
  rects::copyRows(
      reinterpret_cast<uint8_t*>(layer_->pixels() + size_t(cut.y) * size_t(width_) + size_t(cut.x)),
      size_t(width_) * 4, first, size_t(stride), cut.width, cut.height);
  // Only the part inside the layer is recorded for upload and composing at the next show().
  pending_.push_back(cut);
}

bool XRenderTarget::updateVideo(size_t slot, const ui::VideoPlanes& planes) {
  BASE_DCHECK_MAIN_THREAD();
  if (!PictureConverter::accepts(planes))
    return false;
  // Slots grow on demand; a slot that was never filled has no surface, and compose() skips it.
  if (slot >= videos_.size())
    videos_.resize(slot + 1);
  Video& v = videos_[slot];
  OwnRequests mine(trap_->r);
  // A change of size makes a new surface; the old one and its state are dropped.
  if (!v.surface || v.width != planes.width || v.height != planes.height) {
    if (v.surface)
      freeSurface(*v.surface);
    v = Video{};
    v.surface = makeSurface(Kind::Video, planes.width, planes.height);
    if (!v.surface)
      return false;
    v.width = planes.width;
    v.height = planes.height;
  }
  readyToWrite(*v.surface);
  if (!PictureConverter::convert(planes, v.surface->pixels()))
    return false;
  // Marks the slot for upload and redraw at the next show(), which clears the mark.
  v.fresh = true;
  return true;
}

bool XRenderTarget::updateSprite(uint64_t id,
                                 int width,
                                 int height,
                                 const uint8_t* pixels,
                                 int stride) {
  BASE_DCHECK_MAIN_THREAD();
  // A stride of at least width*4 guarantees every row holds its pixels at four bytes each.
  if (width <= 0 || height <= 0 || width > PictureConverter::kLargestSide ||
      height > PictureConverter::kLargestSide || !pixels || stride < width * 4)
    return false;
  OwnRequests mine(trap_->r);
  // operator[] creates the entry on first use; a failed surface erases it again.
  Sprite& s = sprites_[id];
  if (!s.surface || s.width != width || s.height != height) {
    if (s.surface)
      freeSurface(*s.surface);
    s.surface = makeSurface(Kind::Sprite, width, height);
    if (!s.surface) {
      sprites_.erase(id);
      // Recorded as changed so that the next showing redraws where the sprite was.
      changedSprites_.push_back(id);
      return false;
    }
    s.width = width;
    s.height = height;
  }
  // No surface that keeps an image may exist yet to have made the depth-32 GC.
  if (!gc32_)
    gc32_ = XCreateGC(display_, s.surface->pixmap, 0, nullptr);
  // Sent through the connection, which copies the pixels before the call returns: a sprite is
  // drawn once and shown many times.
  XImage* image = XCreateImage(display_, nullptr, 32, ZPixmap, 0,
                               const_cast<char*>(reinterpret_cast<const char*>(pixels)),
                               unsigned(width), unsigned(height), 32, stride);
  if (!image)
    return false;
  image->byte_order = nativeByteOrder();
  XPutImage(display_, s.surface->pixmap, gc32_, image, 0, 0, 0, 0, unsigned(width),
            unsigned(height));
  image->data = nullptr;
  XDestroyImage(image);
  changedSprites_.push_back(id);
  return true;
}

// An unknown id does nothing; a known one is freed and marked changed so the next showing clears
// its area.
void XRenderTarget::dropSprite(uint64_t id) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = sprites_.find(id);
  if (it == sprites_.end())
    return;
  OwnRequests mine(trap_->r);
  freeSurface(*it->second.surface);
  sprites_.erase(it);
  changedSprites_.push_back(id);
}

// A new back surface has no pixels yet, so the next showing composes the whole window.
bool XRenderTarget::fitBack(int width, int height) {
  if (back_ && backWidth_ == width && backHeight_ == height)
    return true;
  if (back_)
    freeSurface(*back_);
  back_ = makeSurface(Kind::Back, width, height);
  backWidth_ = back_ ? width : 0;
  backHeight_ = back_ ? height : 0;
  everything_ = true;
  return back_ != nullptr;
}

// Example: a 50 by 50 sprite at (90,90), unclipped, on a 100 by 100 layer gives {90,90,10,10}. An
// unknown id or an alpha of 0 or less gives an empty area.
PixelRect XRenderTarget::spriteArea(const SpriteQuad& quad) const {
  auto it = sprites_.find(quad.id);
  if (it == sprites_.end() || quad.alpha <= 0)
    return {};
  return intersection(
      intersection({quad.x, quad.y, it->second.width, it->second.height}, quad.clip),
      {0, 0, width_, height_});
}

// Works in layer coordinates. It adds pending layer places, the clips of fresh videos, every old
// and new clip when the video list changed, and sprite areas that differ from the last showing.
std::vector<PixelRect> XRenderTarget::changedPlaces(const std::vector<VideoQuad>& videos,
                                                    const std::vector<SpriteQuad>& sprites,
                                                    std::vector<PixelRect>& spriteAreas) const {
  std::vector<PixelRect> places = pending_;
  for (const auto& q : videos) {
    if (q.slot < videos_.size() && videos_[q.slot].fresh)
      places.push_back(outward(q.clip));
  }
  if (videos != shownVideos_) {
    for (const auto& q : shownVideos_)
      places.push_back(outward(q.clip));
    for (const auto& q : videos)
      places.push_back(outward(q.clip));
  }
  const auto changed = [&](uint64_t id) {
    return std::find(changedSprites_.begin(), changedSprites_.end(), id) != changedSprites_.end();
  };
  // A sprite counts as unchanged only when its pixels were not updated and an identical quad is in
  // the other list.
  const auto shownAlike = [&](const SpriteQuad& s, const std::vector<SpriteQuad>& in) {
    return !changed(s.id) && std::find(in.begin(), in.end(), s) != in.end();
  };
  // New or moved sprites: the area where they land now.
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (!shownAlike(sprites[i], shownSprites_))
      places.push_back(spriteAreas[i]);
  }
  // Sprites that vanished or moved: the area they covered last time, taken from the previous
  // showing's record.
  for (size_t i = 0; i < shownSprites_.size(); ++i) {
    if (!shownAlike(shownSprites_[i], sprites))
      places.push_back(shownSpriteAreas_[i]);
  }
  return places;
}

// Order matters: the clip is set, the places are filled black, videos are put in, sprites blended
// over them, the layer laid on top, and the result copied to the window.
void XRenderTarget::compose(const std::vector<VideoQuad>& videos,
                            const std::vector<SpriteQuad>& sprites,
                            const std::vector<PixelRect>& places) {
  const int ox = originX_, oy = originY_;
  const std::vector<XRectangle> clip = toX(places);
  // Clipping the back picture limits every composite below to the changed places.
  XRenderSetPictureClipRectangles(display_, back_->picture, 0, 0, clip.data(), int(clip.size()));
  PixelRect all;
  // The bounding box of all places; the fill and the window copy cover it, and the clip trims them
  // back to the places themselves.
  for (const auto& p : places)
    all = unite(all, p);
  const XRenderColor black{0, 0, 0, 0xffff};
  XRenderFillRectangle(display_, PictOpSrc, back_->picture, &black, all.x, all.y,
                       unsigned(all.width), unsigned(all.height));
  const PixelRect layerBounds{0, 0, width_, height_};
  for (const auto& q : videos) {
    if (q.slot >= videos_.size() || !videos_[q.slot].surface)
      continue;
    const Video& v = videos_[q.slot];
    const PixelRect at = landing(q);
    const PixelRect cut = intersection(intersection(outward(q.clip), at), layerBounds);
    if (isEmpty(cut))
      continue;
    // The transform maps destination to source: a 1280-wide video landing 640 wide gets a factor
    // of 2.0, so each destination pixel samples two source pixels apart.
    XTransform scale{{{XDoubleToFixed(double(v.width) / at.width), 0, 0},
                      {0, XDoubleToFixed(double(v.height) / at.height), 0},
                      {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(display_, v.surface->picture, &scale);
    XRenderComposite(display_, PictOpSrc, v.surface->picture, 0, back_->picture, cut.x - at.x,
                     cut.y - at.y, 0, 0, ox + cut.x, oy + cut.y, unsigned(cut.width),
                     unsigned(cut.height));
  }
  for (const auto& s : sprites) {
    const PixelRect area = spriteArea(s);
    if (isEmpty(area))
      continue;
    ::Picture mask = 0;
    // Below full opacity a solid mask carries the alpha: 0.5 gives lround(32767.5) = 32768.
    if (s.alpha < 1) {
      const XRenderColor coverage{0, 0, 0,
                                  static_cast<unsigned short>(std::lround(s.alpha * 0xffff))};
      mask = XRenderCreateSolidFill(display_, &coverage);
    }
    XRenderComposite(display_, PictOpOver, sprites_.at(s.id).surface->picture, mask, back_->picture,
                     area.x - s.x, area.y - s.y, 0, 0, ox + area.x, oy + area.y,
                     unsigned(area.width), unsigned(area.height));
    if (mask)
      XRenderFreePicture(display_, mask);
  }
  // The layer is drawn last, over videos and sprites, so they show only where the layer is
  // transparent.
  XRenderComposite(display_, PictOpOver, layer_->picture, 0, back_->picture, 0, 0, 0, 0, ox, oy,
                   unsigned(width_), unsigned(height_));
  const GC gc = windowGc_;
  std::vector<XRectangle> copied = clip;
  // Clipped to the same places, so the copy touches only the changed pixels of the window.
  XSetClipRectangles(display_, gc, 0, 0, copied.data(), int(copied.size()), Unsorted);
  XCopyArea(display_, back_->pixmap, window_, gc, all.x, all.y, unsigned(all.width),
            unsigned(all.height), all.x, all.y);
}

// Returns without drawing when there is no layer, no size callback, an empty window, or a back
// surface that cannot be made.
void XRenderTarget::show(const std::vector<VideoQuad>& videos,
                         const std::vector<SpriteQuad>& sprites) {
  BASE_DCHECK_MAIN_THREAD();
  if (!layer_ || !windowSize_)
    return;
  const auto [windowWidth, windowHeight] = windowSize_();
  if (windowWidth <= 0 || windowHeight <= 0)
    return;
  OwnRequests mine(trap_->r);
  // At most one showing's requests wait in the server.
  if (shownUpTo_ > synced_)
    sync();
  if (!fitBack(windowWidth, windowHeight))
    return;
  std::vector<PixelRect> spriteAreas;
  spriteAreas.reserve(sprites.size());
  for (const auto& s : sprites)
    spriteAreas.push_back(spriteArea(s));

  // The layer's and the pictures' new pixels go up first, then what they changed is composed.
  for (const auto& p : rects::tidy(pending_, {0, 0, width_, height_}, kMostPlaces))
    upload(*layer_, p);
  for (auto& v : videos_) {
    if (v.fresh && v.surface)
      upload(*v.surface, {0, 0, v.width, v.height});
  }
  // A moved origin shifts everything, so the whole window is redrawn.
  const bool everything = everything_ || originX_ != shownOriginX_ || originY_ != shownOriginY_;
  const PixelRect window{0, 0, windowWidth, windowHeight};
  std::vector<PixelRect> places;
  if (everything) {
    places = {window};
  } else {
    // Places are moved by the origin into window coordinates before they are tidied against the
    // window.
    for (const auto& p : changedPlaces(videos, sprites, spriteAreas))
      places.push_back(moved(p, originX_, originY_));
    places = rects::tidy(places, window, kMostPlaces);
  }
  // When nothing changed, nothing is composed and presented_ is not called.
  if (!places.empty())
    compose(videos, sprites, places);
  // Sends without waiting; shownUpTo_ records where this showing's requests end, so later writes
  // know whether to sync.
  XFlush(display_);
  shownUpTo_ = NextRequest(display_);

  // Every change has now been shown; the record of this showing is the baseline for the next
  // changedPlaces().
  for (auto& v : videos_)
    v.fresh = false;
  everything_ = false;
  pending_.clear();
  changedSprites_.clear();
  shownVideos_ = videos;
  shownSprites_ = sprites;
  shownSpriteAreas_ = std::move(spriteAreas);
  shownOriginX_ = originX_;
  shownOriginY_ = originY_;
  if (!places.empty() && presented_)
    presented_();
}

// Only layer 0 exists here; other layers are ignored. `pixels` is the whole layer's image, so each
// rectangle's data starts at its corner within it.
void XRenderTarget::updateLayer(size_t layer,
                                const gfx::Region& changed,
                                const uint8_t* pixels,
                                int stride) {
  if (layer != 0)
    return;
  for (const auto& r : changed.rects()) {
    const PixelRect p = outward(r);
    updateLayer(p, pixels + size_t(p.y) * size_t(stride) + size_t(p.x) * 4, stride);
  }
}

// Dropping layer 0 replaces it with a new surface of the same size, which discards its pixels.
void XRenderTarget::dropLayer(size_t layer) {
  if (layer == 0)
    resizeLayer(width_, height_);
}

// The changed part is ignored, so the whole sprite is sent again.
bool XRenderTarget::updateSprite(uint64_t id,
                                 int width,
                                 int height,
                                 const uint8_t* pixels,
                                 int stride,
                                 const PixelRect& changed) {
  (void)changed;
  return updateSprite(id, width, height, pixels, stride);
}

// Only sprite items are drawn. The changed region is ignored, because changedPlaces() works from
// the target's own record of the last showing.
void XRenderTarget::show(const std::vector<VideoQuad>& videos,
                         const std::vector<ShownItem>& items,
                         const gfx::Region& changed) {
  (void)changed;
  std::vector<SpriteQuad> sprites;
  for (const auto& item : items) {
    if (item.kind == ShownItem::Kind::Sprite)
      sprites.push_back(item.sprite);
  }
  show(videos, sprites);
}

}  // namespace host
