#pragma once

#include <cstdint>

namespace media {

// The capture presets of the kit, largest first; a camera that cannot deliver one falls back to
// the next smaller.
enum class CaptureSessionPreset : int { Preset360x640 = 0, Preset540x960 = 1, Preset720x1280 = 2 };

// Video settings of one session. Sizes are portrait (width < height) unless `landscape`, which
// swaps the capture size; `videoWidth` x `videoHeight` is pushed as given.
struct LiveVideoConfiguration {
  int videoWidth = 720;
  int videoHeight = 1280;
  int64_t videoBitRate = 1228800;
  int64_t videoMaxBitRate = 2457600;
  int64_t videoMinBitRate = 614400;
  int videoFrameRate = 25;
  int videoMaxKeyframeInterval = 50;
  bool landscape = false;
  CaptureSessionPreset sessionPreset = CaptureSessionPreset::Preset720x1280;
  // Adaptive bit rate stays off: the push runs at `videoBitRate`.
  bool adaptiveBitRate = false;

  // Capture size of a preset in the configured orientation.
  static void presetSize(CaptureSessionPreset preset, bool landscape, int& width, int& height) {
    int w = 720, h = 1280;
    if (preset == CaptureSessionPreset::Preset360x640) {
      w = 360;
      h = 640;
    } else if (preset == CaptureSessionPreset::Preset540x960) {
      w = 540;
      h = 960;
    }
    width = landscape ? h : w;
    height = landscape ? w : h;
  }
};

}  // namespace media
