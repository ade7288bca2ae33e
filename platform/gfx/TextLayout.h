#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Geometry.h"

namespace gfx {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// How lines break and what happens to text that does not fit.
enum class LineBreakMode {
  WordWrap,      // at word boundaries, inside a word only when one word is wider than a line
  CharWrap,      // at any character
  Clip,          // lines that do not fit are cut off
  TruncateHead,  // "…xyz" on the last line that fits
  TruncateTail,  // "abc…"
  TruncateMiddle,
};

enum class TextDrawMode {
  Fill,
  Stroke,
  FillThenStroke,
  StrokeThenFill,  // outlined text: the outline underneath, the fill over it
};

// How one draw call paints the glyphs; the attributes' own stroke settings apply when the mode
// is Fill and a run has a stroke width.
struct TextDrawOptions {
  TextDrawMode mode = TextDrawMode::Fill;
  // Outline width in points for Stroke modes; unset: the canvas's line width.
  std::optional<double> strokeWidth;
  // Outline colour; unset: each run's stroke colour, else its foreground.
  std::optional<Color> strokeColor;
  // Fill colour; unset: each run's foreground.
  std::optional<Color> fillColor;
};

// One Pango layout of an attributed text, used both to measure and to draw so that what is
// measured is what is drawn. Sizes are in points and do not depend on the screen: hinting and
// metric rounding are off. Setters invalidate the layout; queries lay it out again when needed.
// Not thread-safe: one layout belongs to one thread at a time.
//
// Characters a text's face lacks come from the installed faces that have them: emoji in colour,
// in every drawing mode that fills (an outline goes round them too). The rounded box-drawing
// corners that kaomoji are made of come from a face that draws them whole where the system
// font's are broken.
//
// A text longer than kMaxCharacters is laid out cut, ending in "…" (see boundedText()). Pango
// shapes and measures a paragraph whole, whatever part of it shows, so a text from outside of
// hundreds of thousands of characters would cost seconds on the main thread, and one line of it
// runs past the 32-bit range of Pango's coordinates (points × 1024), which draws garbled glyphs.
// No screen shows more than the bound. text() stays whole; queries about indexes (hit tests,
// carets) answer within what was laid out, so an index past the cut lands at its end.
class TextLayout {
 public:
  static constexpr size_t kMaxCharacters = 4000;

  // `text` as it is when it has at most `maxCharacters` code points; else its start ending in
  // "…", `maxCharacters` code points in all or fewer. The cut falls between graphemes (a
  // character keeps its combining marks, an emoji sequence stays whole or goes whole) unless
  // one grapheme alone is longer than the bound. "…" takes the attributes of the character
  // before it. Costs in proportion to the bound, not to the text's length.
  static AttributedString boundedText(const AttributedString& text,
                                      size_t maxCharacters = kMaxCharacters);

  TextLayout();
  explicit TextLayout(AttributedString text);
  TextLayout(std::string utf8, FontPtr font, Color color = Color::blackColor());
  ~TextLayout();
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  void setText(AttributedString text);
  const AttributedString& text() const { return text_; }
  // What is laid out: text(), cut to kMaxCharacters by boundedText().
  const AttributedString& laidOutText() const;
  // Defaults for runs without a font / colour.
  void setDefaultFont(FontPtr font);
  void setDefaultColor(Color color);

  // Width <= 0 or infinite: no wrapping. Height <= 0 or infinite: no height limit. Lines that
  // do not fit the height are left out (or truncated by the break mode).
  void setMaxSize(Size size);
  void setMaxWidth(double width);
  Size maxSize() const { return maxSize_; }
  // 0: no limit.
  void setMaxLines(int lines);
  int maxLines() const { return maxLines_; }
  void setAlignment(TextAlignment alignment);
  TextAlignment alignment() const { return alignment_; }
  void setLineBreakMode(LineBreakMode mode);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  // Extra points between lines.
  void setLineSpacing(double spacing);

  // Bounding size of all laid-out lines (line-fragment origin semantics): the widest line's
  // width and the sum of line heights. Not rounded.
  Size size() const;
  int lineCount() const;
  // Whether text was cut off or ellipsized to fit the limits.
  bool isTruncated() const;
  // Baseline of the first line from the top.
  double firstBaseline() const;
  // Rect of each laid-out line, relative to the layout's top-left.
  std::vector<Rect> lineRects() const;
  // UTF-16 index of the character nearest to `p` (relative to the top-left).
  size_t indexAtPoint(Point p) const;
  // Caret rect before the character at a UTF-16 index.
  Rect caretRect(size_t utf16Index) const;

  // Draws with the layout's top-left at `origin`.
  void draw(Canvas& canvas, Point origin, const TextDrawOptions& options = {}) const;
  // Lays out within the rect's width (the height limits lines too when set) and draws at its
  // top-left; alignment applies within the rect's width.
  void drawInRect(Canvas& canvas, const Rect& rect, const TextDrawOptions& options = {});

  // One-shot measuring.
  static Size measure(const AttributedString& text,
                      Size maxSize,
                      LineBreakMode mode = LineBreakMode::WordWrap,
                      int maxLines = 0);
  static Size measure(std::string_view utf8,
                      const FontPtr& font,
                      Size maxSize = {},
                      LineBreakMode mode = LineBreakMode::WordWrap,
                      int maxLines = 0);

  // How many times layouts on the calling thread have laid their text out (one Pango pass
  // each): for tests and benchmarks that check that text is not laid out again for nothing.
  static uint64_t layoutPassesOnThisThread();
  // How many outlines drawn under their fill the calling thread has widened from the glyphs'
  // coverage; an outline drawn again in the same place reuses the widened one.
  static uint64_t outlinesWidenedOnThisThread();

 private:
  struct Impl;
  void invalidate();
  Impl& laidOut() const;

  AttributedString text_;
  FontPtr defaultFont_;
  Color defaultColor_ = Color::blackColor();
  Size maxSize_;
  int maxLines_ = 0;
  TextAlignment alignment_ = TextAlignment::Natural;
  LineBreakMode lineBreakMode_ = LineBreakMode::WordWrap;
  double lineSpacing_ = 0;
  mutable std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
