#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

// How much of a text fits a box when laid out with word wrapping.
class ZunoStringTruncate {
 public:
  // Length in UTF-16 units of the visible prefix.
  static size_t truncatedLengthWithSize(std::string_view text,
                                        gfx::Size size,
                                        const gfx::FontPtr& font);
  // That prefix (no ellipsis).
  static std::string stringByTruncateWithSize(std::string_view text,
                                              gfx::Size size,
                                              const gfx::FontPtr& font);
};
