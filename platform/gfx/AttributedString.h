#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace gfx {

// A range in UTF-16 code units, the unit of the phone's string ranges.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

enum class UnderlineStyle { None, Single, Double, Thick };

// An inline image standing for one object-replacement character (U+FFFC). Bounds are in points
// relative to the baseline's origin: y grows upwards from the baseline here, as on the phone
// (bounds {0, -4, 20, 20} puts the image 4 points below the baseline). Zero bounds use the image's
// size sitting on the baseline.
struct TextAttachment {
  ImagePtr image;
  Rect bounds;
  bool operator==(const TextAttachment&) const = default;
};

// Attributes of a run of text. Unset values fall back to the layout's defaults (system font of
// 12 points, black).
struct TextAttributes {
  FontPtr font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  UnderlineStyle underline = UnderlineStyle::None;
  std::optional<Color> underlineColor;  // foreground when unset
  bool strikethrough = false;
  // Outline: width in points. Positive: the outline only; negative: filled and outlined (the
  // outline drawn first, the fill over it); 0: filled only. Colour defaults to the foreground.
  std::optional<Color> strokeColor;
  double strokeWidth = 0;
  std::optional<Shadow> shadow;
  double kern = 0;  // extra points after each character
  std::optional<TextAttachment> attachment;

  bool operator==(const TextAttributes& o) const;
};

// UTF-8 text with attributes over ranges. Ranges are given in UTF-16 units and converted to byte
// offsets here; a range that ends inside a surrogate pair or past the end is clipped to whole
// characters within the text.
class AttributedString {
 public:
  struct Run {
    size_t byteStart = 0;
    size_t byteEnd = 0;
    TextAttributes attributes;
  };

  AttributedString() = default;
  explicit AttributedString(std::string utf8, TextAttributes attributes = {});

  // Attachment character with the attachment attribute.
  static AttributedString withAttachment(TextAttachment attachment, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  bool empty() const { return text_.empty(); }
  // Length in UTF-16 units.
  size_t length() const;

  void append(const AttributedString& other);
  void append(std::string_view utf8, const TextAttributes& attributes = {});

  // Replaces every attribute over the range.
  void setAttributes(TextRange range, const TextAttributes& attributes);
  void setFont(TextRange range, FontPtr font);
  void setForegroundColor(TextRange range, Color color);
  void setBackgroundColor(TextRange range, Color color);
  void setUnderline(TextRange range, UnderlineStyle style, std::optional<Color> color = {});
  void setStroke(TextRange range, Color color, double width);
  void setShadow(TextRange range, const Shadow& shadow);
  void setKern(TextRange range, double kern);
  // Over the whole text.
  void setFont(FontPtr font) { setFont({0, length()}, std::move(font)); }
  void setForegroundColor(Color c) { setForegroundColor({0, length()}, c); }

  // Attributes at a UTF-16 index (of the last run at or past the end).
  TextAttributes attributesAt(size_t utf16Index) const;
  AttributedString substring(TextRange range) const;
  const std::vector<Run>& runs() const { return runs_; }

  // Conversions between UTF-16 indexes and byte offsets into string(); out-of-range indexes
  // answer the end, indexes inside a character round down to its start.
  size_t byteOffset(size_t utf16Index) const;
  size_t utf16Index(size_t byteOffset) const;

  bool operator==(const AttributedString&) const;

 private:
  std::pair<size_t, size_t> byteRange(TextRange range) const;
  template <typename F>
  void modify(TextRange range, F&& change);
  void splitAt(size_t byte);
  void mergeRuns();

  std::string text_;
  std::vector<Run> runs_;  // cover text_ with no gaps when it is not empty
};

}  // namespace gfx
