#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace ui {

// One planar YUV 4:2:0 picture as a video source holds it.
struct VideoPlanes {
  int width = 0;
  int height = 0;
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  int strideY = 0;
  int strideUV = 0;
};

// A view whose content is a moving picture from a source running on its own thread (a camera),
// rather than something drawn. A window on a screen shows the picture apart from the views:
// the source's planes go to the display as they are, placed where the view is, and the view
// leaves its own area clear in the window's drawing. A picture taken of the window
// (Window::snapshotImage) draws the picture into it through drawPicture, as any view draws.
//
// Threads: pictureArrived() may be called on any thread; everything else is main thread only.
// The source is asked for its picture (picture()) on the main thread while it may be handing in
// new pictures on its own: it guards them itself, and hands out a picture it never changes
// again, so that the window converts it after the source's lock is let go (a camera's thread
// waiting on that lock would wait for the conversion).
//
// A picture is asked to be shown only while the view can be seen: in a window, not hidden and
// not under an opaque view (the window finds that out each time it is composed). A camera kept
// running behind an opaque screen thus wakes nothing and is neither converted nor drawn.
class VideoView : public View {
 public:
  explicit VideoView(const gfx::Rect& frame = {}) : View(frame) {}

  // The newest picture's planes, shared and never changed while held; null while there is no
  // picture yet.
  virtual std::shared_ptr<const VideoPlanes> picture() const = 0;
  // Whether the picture fills the bounds (cropped) rather than fitting inside them.
  virtual bool fillsBounds() const { return true; }

  // Counts pictures handed in: a window shows a picture again only when this moved on.
  uint64_t pictureSerial() const { return serial_.load(std::memory_order_acquire); }
  // Whether a new picture asks the window to show it (any thread).
  bool isShown() const { return shown_.load(std::memory_order_relaxed); }
  // Set by the window when it finds the view hidden, covered or back in sight.
  void setShown(bool shown) { shown_.store(shown, std::memory_order_relaxed); }
  // Whether the view, when the window was last composed, left a hole for a picture (it leaves
  // none before the first picture comes: what is behind it shows, as in a picture taken).
  bool hasLeftHole() const { return leftHole_; }

  // Where a picture of `size` lands in `bounds` by fillsBounds(): the part of the picture that
  // is seen (in picture pixels) and where it goes (in the bounds' coordinates), and where the
  // whole picture would go.
  struct Placement {
    gfx::Rect source;
    gfx::Rect destination;
    gfx::Rect whole;
  };
  static Placement place(gfx::Size size, const gfx::Rect& bounds, bool fill);

  void draw(gfx::Canvas& canvas) final;
  void didMoveToWindow() override;

 protected:
  // Draws the newest picture into the view's bounds, for pictures taken of the window.
  virtual void drawPicture(gfx::Canvas& canvas) = 0;
  // A new picture was kept: counts it and, while the view is shown on a refreshing screen, asks
  // the main thread (one request at a time) to show it. Any thread.
  void pictureArrived();

 private:
  void drawComposed(gfx::Canvas& canvas) final;

  std::atomic<uint64_t> serial_{0};
  bool leftHole_ = false;
  std::atomic<bool> shown_{false};
  std::shared_ptr<std::atomic<bool>> queued_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace ui
