#pragma once

#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"

namespace ui {

// The UTF-16 range arithmetic that text inputs share.
class TextEditing {
 public:
  // The range of the last character (two units outside the Basic Multilingual Plane).
  static gfx::TextRange lastCharacter(const std::string& text);
  // The range at the end of the text, for appending.
  static gfx::TextRange end(const std::string& text);
  // Whether `range` lies within the text.
  static bool isValid(const std::string& text, gfx::TextRange range);
  // `text` with `range` replaced; the range must be valid.
  static std::string replace(const std::string& text,
                             gfx::TextRange range,
                             const std::string& replacement);
};

}  // namespace ui
