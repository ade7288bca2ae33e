#pragma once

#include <cstdint>
#include <vector>

namespace media {

// A picture to burn into the pushed video: RGBA pixels (straight alpha unless `premultiplied`),
// placed at `x`, `y` and drawn `frameWidth` x `frameHeight` in video pixels (0 means the image's
// own size). The UI renders a view into one of these.
struct WatermarkImage {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row; 0 means width * 4
  bool premultiplied = false;
  std::vector<uint8_t> rgba;
  double x = 0;
  double y = 0;
  double frameWidth = 0;
  double frameHeight = 0;

  bool valid() const {
    const int s = stride ? stride : width * 4;
    return width > 0 && height > 0 && s >= width * 4 && height <= 16384 && width <= 16384 &&
           rgba.size() >= size_t(s) * size_t(height - 1) + size_t(width) * 4;
  }
};

}  // namespace media
