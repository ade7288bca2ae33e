#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "broadcast/ZunoVideoFramePainter.h"
#include "platform/base/CheckedMutex.h"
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
  // A picture kept and its planes, handed out shared (never changed while someone else holds
  // it).
  struct Kept {
    media::VideoFrame frame;
    ui::VideoPlanes planes;
  };
  // Puts `frame` in `kept` (kept's own picture goes to `frame`, or a copy is made when `copy`).
  void keep(media::VideoFrame& frame, bool copy);

  // The capture thread hands frames in; the main thread shows the latest. Both are handed out
  // only under the lock: one held by no one else there is free to take a new picture.
  mutable base::CheckedMutex mutex_;
  std::shared_ptr<Kept> latest_ GUARDED_BY(mutex_);
  // The picture before it, whose memory takes the next one when nobody holds it any more.
  std::shared_ptr<Kept> spare_ GUARDED_BY(mutex_);
  ZunoVideoFramePainter painter_;
  std::atomic<int> framesShown_{0};
};
