/*
 * Keeps UTF-8 text, made valid by sanitize on the way in, and a list of runs that carry attributes
 * over byte ranges, while callers give ranges in UTF-16 units. byteOffset and utf16Index convert
 * between the two by walking the text, counting a four-byte sequence as two units. Each setter
 * goes through modify, which clips the range and splits runs at both ends so each run lies wholly
 * inside or outside it. It then edits the inner runs and calls mergeRuns to drop empty runs and
 * join equal neighbours. append shifts the other string's runs by the current byte length and
 * merges the same way.
 */
#include "platform/gfx/AttributedString.h"

#include <algorithm>

namespace gfx {
namespace {

// Length of the UTF-8 sequence starting at s[i], 0 when it is not a valid one.
size_t sequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (c < 0x80)
    return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (i + n > s.size())
    return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Rejects overlong forms, code points past U+10FFFF and UTF-16 surrogate values: the bytes C0 80
  // decode to 0 with n == 2 and answer 0, as do ED A0 80 (U+D800).
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// Valid UTF-8 without NUL bytes (Pango refuses both); bad bytes become U+FFFD.
std::string sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = sequenceLength(s, i);
    // Each rejected byte is replaced and skipped alone, so a three-byte sequence missing its last
    // byte becomes two U+FFFD. A NUL passes sequenceLength but is still replaced.
    if (n == 0 || s[i] == '\0') {
      out += "\xEF\xBF\xBD";
      i += 1;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

size_t utf16Units(size_t sequenceBytes) {
  // Only four-byte sequences encode code points above U+FFFF, which UTF-16 writes as a surrogate
  // pair.
  return sequenceBytes == 4 ? 2 : 1;
}

}  // namespace

bool TextAttributes::operator==(const TextAttributes& o) const {
  // Fonts match when both are unset, are the same pointer, or are both set with equal fonts; one
  // set and one unset differ.
  const bool sameFont = font == o.font || (font && o.font && *font == *o.font);
  return sameFont && foregroundColor == o.foregroundColor && backgroundColor == o.backgroundColor &&
         underline == o.underline && underlineColor == o.underlineColor &&
         strikethrough == o.strikethrough && strokeColor == o.strokeColor &&
         strokeWidth == o.strokeWidth && shadow == o.shadow && kern == o.kern &&
         attachment == o.attachment;
}

AttributedString::AttributedString(std::string utf8, TextAttributes attributes)
    : text_(sanitize(utf8)) {
  // Empty text gets no runs, so runs_ covers the text only when there is some.
  if (!text_.empty())
    runs_.push_back(Run{0, text_.size(), std::move(attributes)});
}

AttributedString AttributedString::withAttachment(TextAttachment attachment,
                                                  TextAttributes attributes) {
  attributes.attachment = std::move(attachment);
  return AttributedString("\xEF\xBF\xBC", std::move(attributes));
}

size_t AttributedString::length() const {
  return utf16Index(text_.size());
}

void AttributedString::append(const AttributedString& other) {
  const size_t base = text_.size();
  // Both texts went through sanitize, so the joined text stays valid UTF-8 without sanitizing
  // again.
  text_ += other.text_;
  for (const Run& r : other.runs_)
    runs_.push_back(Run{r.byteStart + base, r.byteEnd + base, r.attributes});
  // Joins the seam when the last run here and the first appended run have equal attributes.
  mergeRuns();
}

void AttributedString::append(std::string_view utf8, const TextAttributes& attributes) {
  append(AttributedString(std::string(utf8), attributes));
}

size_t AttributedString::byteOffset(size_t utf16Index) const {
  size_t units = 0;
  for (size_t i = 0; i < text_.size();) {
    if (units >= utf16Index)
      return i;
    // max keeps the walk moving by at least one byte even if a sequence does not decode.
    const size_t n = std::max<size_t>(1, sequenceLength(text_, i));
    const size_t u = utf16Units(n);
    // For "a", a four-byte character, then "b", index 2 falls inside the pair and answers byte 1,
    // while index 3 answers byte 5.
    if (units + u > utf16Index)
      return i;  // inside a surrogate pair: round down
    units += u;
    i += n;
  }
  return text_.size();
}

size_t AttributedString::utf16Index(size_t byteOffset) const {
  size_t units = 0;
  for (size_t i = 0; i < text_.size() && i < byteOffset;) {
    const size_t n = std::max<size_t>(1, sequenceLength(text_, i));
    // In the same text, byte 3 lies inside the four-byte character, so only "a" counts and the
    // answer is 1.
    if (i + n > byteOffset)
      break;  // inside a character: round down
    units += utf16Units(n);
    i += n;
  }
  return units;
}

void AttributedString::splitAt(size_t byte) {
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& r = runs_[i];
    // Strict bounds: a byte already at a run boundary needs no split; only the first run strictly
    // containing it is cut in two.
    if (byte > r.byteStart && byte < r.byteEnd) {
      Run tail{byte, r.byteEnd, r.attributes};
      r.byteEnd = byte;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return;
    }
  }
}

void AttributedString::mergeRuns() {
  std::vector<Run> merged;
  for (Run& r : runs_) {
    // Empty runs are dropped; adjacent runs with equal attributes become one.
    if (r.byteEnd <= r.byteStart)
      continue;
    if (!merged.empty() && merged.back().byteEnd == r.byteStart &&
        merged.back().attributes == r.attributes) {
      merged.back().byteEnd = r.byteEnd;
    } else {
      merged.push_back(std::move(r));
    }
  }
  runs_ = std::move(merged);
}

// Byte bounds of a UTF-16 range, clipped to the text (a range may run past the end).
std::pair<size_t, size_t> AttributedString::byteRange(TextRange range) const {
  const size_t total = length();
  const size_t start = std::min(range.location, total);
  // Clips to the text without computing location+length: with length 10, {8, 5} becomes 8..10 and
  // {20, 3} becomes the empty 10..10.
  const size_t end = start + std::min(range.length, total - start);
  return {byteOffset(start), byteOffset(end)};
}

template <typename F>
void AttributedString::modify(TextRange range, F&& change) {
  const auto [b0, b1] = byteRange(range);
  if (b1 <= b0)
    return;
  // After both splits, every run lies wholly inside or outside b0..b1: one run {0, 10} with bytes
  // 3..6 becomes {0,3}, {3,6}, {6,10}, and only the middle one changes.
  splitAt(b0);
  splitAt(b1);
  for (Run& r : runs_)
    if (r.byteStart >= b0 && r.byteEnd <= b1)
      change(r.attributes);
  // Merging undoes the splits wherever the change left attributes equal to a neighbour's.
  mergeRuns();
}

void AttributedString::setAttributes(TextRange range, const TextAttributes& attributes) {
  modify(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::setFont(TextRange range, FontPtr font) {
  modify(range, [&](TextAttributes& a) { a.font = font; });
}

void AttributedString::setForegroundColor(TextRange range, Color color) {
  modify(range, [&](TextAttributes& a) { a.foregroundColor = color; });
}

void AttributedString::setBackgroundColor(TextRange range, Color color) {
  modify(range, [&](TextAttributes& a) { a.backgroundColor = color; });
}

void AttributedString::setUnderline(TextRange range,
                                    UnderlineStyle style,
                                    std::optional<Color> color) {
  modify(range, [&](TextAttributes& a) {
    a.underline = style;
    a.underlineColor = color;
  });
}

void AttributedString::setStroke(TextRange range, Color color, double width) {
  modify(range, [&](TextAttributes& a) {
    a.strokeColor = color;
    a.strokeWidth = width;
  });
}

void AttributedString::setShadow(TextRange range, const Shadow& shadow) {
  modify(range, [&](TextAttributes& a) { a.shadow = shadow; });
}

void AttributedString::setKern(TextRange range, double kern) {
  modify(range, [&](TextAttributes& a) { a.kern = kern; });
}

TextAttributes AttributedString::attributesAt(size_t utf16Index) const {
  if (runs_.empty())
    return {};
  const size_t b = byteOffset(utf16Index);
  for (const Run& r : runs_)
    if (b >= r.byteStart && b < r.byteEnd)
      return r.attributes;
  return runs_.back().attributes;
}

AttributedString AttributedString::substring(TextRange range) const {
  const auto [b0, b1] = byteRange(range);
  AttributedString out;
  if (b1 <= b0)
    return out;
  // b0 and b1 come from byteOffset, so they sit on character boundaries and the copy stays valid
  // UTF-8.
  out.text_ = text_.substr(b0, b1 - b0);
  for (const Run& r : runs_) {
    // Each run is clipped to b0..b1 and shifted so that the substring's runs start at byte 0.
    const size_t s = std::max(r.byteStart, b0), e = std::min(r.byteEnd, b1);
    if (s < e)
      out.runs_.push_back(Run{s - b0, e - b0, r.attributes});
  }
  return out;
}

bool AttributedString::operator==(const AttributedString& o) const {
  if (text_ != o.text_ || runs_.size() != o.runs_.size())
    return false;
  for (size_t i = 0; i < runs_.size(); ++i) {
    // Run boundaries must match exactly, so equal text with equal attributes still differs if
    // split into runs differently.
    if (runs_[i].byteStart != o.runs_[i].byteStart || runs_[i].byteEnd != o.runs_[i].byteEnd ||
        !(runs_[i].attributes == o.runs_[i].attributes))
      return false;
  }
  return true;
}

}  // namespace gfx
