#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/gfx/Image.h"

// Image bytes come from the network (avatars, gift pictures, captcha, splash images): decoding
// must refuse anything malformed or oversized with an error and never crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::ImageDecodeLimits limits;
  limits.maxPixels = 4 * 1000 * 1000;  // keep each run quick; the check itself is what matters
  std::string error;
  gfx::ImagePtr image =
      gfx::Image::decode(std::span<const uint8_t>(data, size), 2.0, &error, limits);
  if (image) {
    (void)image->pixelAt(0, 0);
    (void)image->size();
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  // Album photos are decoded fitted to their thumbnails, from the same outside bytes.
  error.clear();
  gfx::ImagePtr fitted =
      gfx::Image::decode(std::span<const uint8_t>(data, size), 1.0, &error, limits, 7);
  if (fitted) {
    if (fitted->pixelWidth() > 7 || fitted->pixelHeight() > 7)
      __builtin_trap();
    (void)fitted->pixelAt(fitted->pixelWidth() - 1, fitted->pixelHeight() - 1);
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
