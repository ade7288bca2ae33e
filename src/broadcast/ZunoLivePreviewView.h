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
  bool withPicture(const std::function<void(const ui::VideoPlanes&)>& use) const override;

  // media::PreviewTarget
  gfx::Size previewSize() const override;
  void displayFrame(const media::VideoFrame& frame) override;
  void keepFrame(media::VideoFrame& frame) override;

  int framesShown() const { return framesShown_.load(); }

 protected:
  void drawPicture(gfx::Canvas& canvas) override;

 private:
  // The capture thread hands frames in; the main thread shows the latest.
  mutable base::CheckedMutex mutex_;
  media::VideoFrame latest_ GUARDED_BY(mutex_);
  ZunoVideoFramePainter painter_;
  std::atomic<int> framesShown_{0};
};
