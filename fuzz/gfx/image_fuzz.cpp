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
  return 0;
}
