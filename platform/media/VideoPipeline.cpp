/*
 * Scales each captured frame into out_, or works on it where it lies when it already has the
 * output size, then applies the beauty filter and the watermark in finish().
 */
#include "platform/media/VideoPipeline.h"

#include <algorithm>
#include <cmath>

namespace media {

VideoPipeline::VideoPipeline(int width, int height) : out_(width, height) {}

void VideoPipeline::setBeautyLevel(double level) {
  // Levels outside 0..1 are clamped, and NaN or infinity becomes 0.
  beautyLevel_ = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
}

void VideoPipeline::setWatermark(std::shared_ptr<const WatermarkImage> image) {
  std::lock_guard lock(mutex_);
  watermark_ = std::move(image);
}

std::shared_ptr<const WatermarkImage> VideoPipeline::watermark() const {
  std::lock_guard lock(mutex_);
  return watermark_;
}

const VideoFrame& VideoPipeline::process(const VideoFrame& captured) {
  // When scale() reports false, finish() is skipped and out_ is returned as it stands.
  if (scaler_.scale(captured, out_))
    finish(out_);
  return out_;
}

VideoFrame& VideoPipeline::processInPlace(VideoFrame& captured) {
  if (captured.empty() || captured.width() != out_.width() || captured.height() != out_.height()) {
    process(captured);
    return out_;
  }
  finish(captured);
  return captured;
}

void VideoPipeline::finish(VideoFrame& frame) {
  if (beautyFace_.load())
    beauty_.apply(frame, beautyLevel_.load());
  std::shared_ptr<const WatermarkImage> wanted;
  {
    std::lock_guard lock(mutex_);
    wanted = watermark_;
  }
  // The blender converts an image only when a different pointer has been set, not on every frame.
  if (wanted != applied_) {
    blender_.setImage(wanted);
    applied_ = wanted;
  }
  blender_.blend(frame);
}

}  // namespace media
