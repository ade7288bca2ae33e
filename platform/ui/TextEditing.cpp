/*
 * Edits UTF-8 text addressed by UTF-16 ranges, converting between the two units, and flattens text
 * to a single line with oneLine.
 */
#include "platform/ui/TextEditing.h"

#include <algorithm>

#include "platform/base/Text.h"

namespace ui {

gfx::TextRange TextEditing::lastCharacter(const std::string& text) {
  // Walks every code point to find where the last one starts; empty text gives the range {0, 0},
  // and a character outside the Basic Multilingual Plane has length 2.
  size_t offset = 0, lastStart = 0;
  while (offset < text.size()) {
    lastStart = offset;
    base::Text::nextCodePoint(text, offset);
  }
  const size_t start = base::Text::utf16IndexOfByteOffset(text, lastStart);
  return {start, base::Text::utf16Length(text) - start};
}

gfx::TextRange TextEditing::end(const std::string& text) {
  return {base::Text::utf16Length(text), 0};
}

bool TextEditing::isValid(const std::string& text, gfx::TextRange range) {
  const size_t length = base::Text::utf16Length(text);
  // Subtracting the location instead of adding location and length keeps the check from
  // overflowing.
  return range.location <= length && range.length <= length - range.location;
}

std::string TextEditing::replace(const std::string& text,
                                 gfx::TextRange range,
                                 const std::string& replacement) {
  // Expects a range that isValid accepts.
  const size_t from = base::Text::byteOffsetOfUtf16Index(text, range.location);
  const size_t to = base::Text::byteOffsetOfUtf16Index(text, range.end());
  return text.substr(0, from) + replacement + text.substr(to);
}

std::string TextEditing::oneLine(std::string_view text) {
  std::string whole = base::Text::repairUtf8(text);
  // Most texts hold nothing to change: no control byte, nor the first byte of C1 (0xC2) or of
  // the line and paragraph separators (0xE2).
  if (std::none_of(whole.begin(), whole.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b < 0x20 || b == 0x7F || b == 0xC2 || b == 0xE2;
      }))
    return whole;
  std::string out;
  out.reserve(whole.size());
  size_t offset = 0;
  while (offset < whole.size()) {
    const char32_t c = base::Text::nextCodePoint(whole, offset);
    if (c == U'\r' && offset < whole.size() && whole[offset] == '\n')
      continue;  // the LF that follows makes the one blank
    // Tab through CR, NEL and the line and paragraph separators each become one space, with a CRLF
    // pair giving one space in all; other C0 controls, DEL and C1 controls are dropped, so
    // "a\r\nb\tc" becomes "a b c".
    const bool separator = (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
    if (separator)
      out.push_back(' ');
    else if (c >= 0x20 && (c < 0x7F || c > 0x9F))
      base::Text::appendUtf8(out, c);
  }
  return out;
}

}  // namespace ui
