#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "broadcast/ZunoVideoFramePainter.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/LeasePool.h"
#include "platform/media/PreviewTarget.h"
#include "platform/ui/VideoView.h"

// The picture of a broadcast on screen: the kit hands it each processed frame on its capture
// thread; the view keeps the newest and shows it filling its bounds (cropped, not stretched).
// The video core puts one at the back of the preview view it is given, sized with it.
class ZunoLivePreviewView : public ui::VideoView, public media::PreviewTarget {
 public:
  static std::shared_ptr<ZunoLivePreviewView> make(const gfx::Rect& frame);
  explicit ZunoLivePreviewView(const gfx::Rect& frame) : ui::VideoView(frame) {}

  std::string className() const override { return "ZunoLivePreviewView"; }

  // ui::VideoView
  std::shared_ptr<const ui::VideoPlanes> picture() const override;

  // media::PreviewTarget
  gfx::Size previewSize() const override;
  void displayFrame(const media::VideoFrame& frame) override;
  void keepFrame(media::VideoFrame& frame) override;

  int framesShown() const { return framesShown_.load(); }

 protected:
  void drawPicture(gfx::Canvas& canvas) override;

 private:
  // A picture kept and its planes, handed out as a lease (never changed while anyone holds it).
  struct Kept {
    media::VideoFrame frame;
    ui::VideoPlanes planes;
  };
  // Makes `frame` the newest picture: in the memory of an earlier one of its size that nobody
  // holds any more, whose picture goes to `frame`; else in memory of its own, copied when `copy`.
  void keep(media::VideoFrame& frame, bool copy);

  // The capture thread hands frames in; the main thread shows the newest, taken under the lock.
  mutable base::CheckedMutex mutex_;
  std::shared_ptr<const Kept> latest_ GUARDED_BY(mutex_);
  // Every picture let go of by all its holders comes back here to take a later one.
  base::LeasePool<Kept> kept_;
  ZunoVideoFramePainter painter_;
  std::atomic<int> framesShown_{0};
};
