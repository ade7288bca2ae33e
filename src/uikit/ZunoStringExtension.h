#pragma once

#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

// Text measuring with the line-fragment-origin rule and the font as the only attribute. The
// size is answered as measured, not rounded.
class ZunoStringExtension {
 public:
  // The largest single-precision float: the "no limit" of a bounding box.
  static constexpr double kUnbounded = 3.4028234663852886e38;

  static gfx::Size sizeWithFont(std::string_view text, const gfx::FontPtr& font, double maxW);
  static gfx::Size sizeWithFontMaxH(std::string_view text, const gfx::FontPtr& font, double maxH);
  static gfx::Size sizeWithFont(std::string_view text,
                                const gfx::FontPtr& font,
                                double maxH,
                                double maxW);
  static gfx::Size sizeWithFont(std::string_view text, const gfx::FontPtr& font);
};
