#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/media/BeautyFilter.h"
#include "platform/media/FrameScaler.h"
#include "platform/media/VideoFrame.h"
#include "platform/media/WatermarkBlender.h"
#include "platform/media/WatermarkImage.h"

namespace media {

// What happens to every captured picture before it is encoded: crop and scale to the pushed
// size, the beauty filter when on, then the watermark. Switches may change from any thread;
// the picture work runs on the capture thread.
class VideoPipeline {
 public:
  VideoPipeline(int width, int height);

  void setBeautyFace(bool on) { beautyFace_ = on; }
  bool beautyFace() const { return beautyFace_.load(); }
  void setBeautyLevel(double level);
  double beautyLevel() const { return beautyLevel_.load(); }
  // Null removes the watermark.
  void setWatermark(std::shared_ptr<const WatermarkImage> image);
  std::shared_ptr<const WatermarkImage> watermark() const;

  // The result stays valid until the next call.
  const VideoFrame& process(const VideoFrame& captured);
  // The same, but a picture that already has the pushed size is worked on where it lies (no
  // copy) and is itself the result; the caller gives it up until it fills it again. Either
  // result is filled whole at each call, so its memory may be exchanged meanwhile for another
  // frame's of the same size.
  VideoFrame& processInPlace(VideoFrame& captured);

  int width() const { return out_.width(); }
  int height() const { return out_.height(); }

 private:
  void finish(VideoFrame& frame);

  VideoFrame out_;
  FrameScaler scaler_;
  BeautyFilter beauty_;
  WatermarkBlender blender_;
  std::atomic<bool> beautyFace_{false};
  std::atomic<double> beautyLevel_{0.5};
  mutable base::CheckedMutex mutex_;
  std::shared_ptr<const WatermarkImage> watermark_ GUARDED_BY(mutex_);
  std::shared_ptr<const WatermarkImage> applied_;  // the processing thread's
};

}  // namespace media
