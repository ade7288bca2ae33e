#include "platform/ui/TextEditing.h"

#include "platform/base/Text.h"

namespace ui {

gfx::TextRange TextEditing::lastCharacter(const std::string& text) {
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
  return range.location <= length && range.length <= length - range.location;
}

std::string TextEditing::replace(const std::string& text,
                                 gfx::TextRange range,
                                 const std::string& replacement) {
  const size_t from = base::Text::byteOffsetOfUtf16Index(text, range.location);
  const size_t to = base::Text::byteOffsetOfUtf16Index(text, range.end());
  return text.substr(0, from) + replacement + text.substr(to);
}

}  // namespace ui
