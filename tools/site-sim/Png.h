#pragma once

#include <string>

namespace sitesim {

// The simulator's own pictures (captcha, gifts, badges) as PNG files, written without a
// graphics library: 8 bits a channel, no filter, one zlib stream.
class Png {
 public:
  enum class Channels { Rgb = 3, Rgba = 4 };
  // `pixels` holds width x height pixels, row after row, 3 or 4 bytes each.
  static std::string encode(int width, int height, Channels channels, const std::string& pixels);
};

}  // namespace sitesim
