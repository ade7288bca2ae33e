/*
 * Finds the longest prefix of whole code points that fits a box, using a binary search over
 * code-point ends and measuring each candidate at the box's width. It answers that prefix's length
 * in UTF-16 units, or the prefix itself.
 */
#include "uikit/ZunoStringTruncate.h"

#include <vector>

#include "platform/base/Text.h"
#include "platform/gfx/TextLayout.h"

namespace {

bool fits(std::string_view prefix, gfx::Size size, const gfx::FontPtr& font) {
  if (prefix.empty())
    return true;
  const gfx::Size s =
      gfx::TextLayout::measure(prefix, font, {size.width, 0}, gfx::LineBreakMode::WordWrap);
  // The 1e-6 absorbs rounding, so a text exactly as tall as the box still fits.
  return s.height <= size.height + 1e-6;
}

}  // namespace

size_t ZunoStringTruncate::truncatedLengthWithSize(std::string_view text,
                                                   gfx::Size size,
                                                   const gfx::FontPtr& font) {
  if (text.empty() || size.width <= 0 || size.height <= 0)
    return 0;
  const gfx::FontPtr f = font ? font : gfx::Font::systemFont(17);
  // Byte offsets of every code point end; the visible prefix is the longest that fits.
  std::vector<size_t> ends;
  for (size_t offset = 0; offset < text.size();) {
    base::Text::nextCodePoint(text, offset);
    ends.push_back(offset);
  }
  size_t lo = 0, hi = ends.size();
  while (lo < hi) {
    // Rounding up keeps mid at least 1 and above lo, so each step shrinks the range. Example for
    // three code points: lo 0 and hi 3 test 2, and if that fits, lo becomes 2 and 3 is tested
    // next.
    const size_t mid = (lo + hi + 1) / 2;
    if (fits(text.substr(0, ends[mid - 1]), size, f))
      lo = mid;
    else
      hi = mid - 1;
  }
  if (lo == 0)
    return 0;
  return base::Text::utf16Length(text.substr(0, ends[lo - 1]));
}

std::string ZunoStringTruncate::stringByTruncateWithSize(std::string_view text,
                                                         gfx::Size size,
                                                         const gfx::FontPtr& font) {
  const size_t units = truncatedLengthWithSize(text, size, font);
  return std::string(base::Text::prefixUtf16(text, units));
}
