#pragma once

#include <optional>
#include <string>
#include <string_view>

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
  // What a one-line input takes of a typed or pasted text: each line break (a CR LF pair as
  // one), tab or other line or page separator becomes a blank, and every other control
  // character (C0, DEL, C1) is left out, as a phone's keyboard types none of them; bytes that
  // are not UTF-8 become U+FFFD. Everything else, emoji and joiners included, stays.
  static std::string oneLine(std::string_view text);
};

}  // namespace ui
