#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

// One or more lines of text, centred vertically in its bounds. Measuring and drawing share one
// text layout. The layout drawn is kept from frame to frame: the text is laid out again only
// when something that shapes it changes (text, font, colours, lines, alignment, shrinking, or
// the bounds' size), since laying it out costs far more than drawing it.
//
// The pixels drawn are kept too, once the label has been drawn twice in a row in the same way
// (same text and look, same bounds, same transform to device pixels but for whole pixels of
// translation): a container redrawn every frame around a label that stands still (a gift banner
// whose count pops) then places the label's pixels instead of rasterising its glyphs and
// blurring their shadow again. While an animation moves the label's own transform (a pop), its
// pixels are kept as it lies without that transform, at once, and laid under the transform at
// each step. The kept pixels are let go when anything that changes them changes, and when the
// label leaves its window.
class Label : public View {
 public:
  explicit Label(const gfx::Rect& frame = {});
  ~Label() override;
  std::string className() const override { return "Label"; }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // When set, takes over text, font and colours.
  const std::optional<gfx::AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<gfx::AttributedString> text);
  gfx::FontPtr font() const { return font_; }
  // Null puts the system font of 17 points back.
  void setFont(gfx::FontPtr font);
  gfx::Color textColor() const { return textColor_; }
  void setTextColor(gfx::Color color);
  std::optional<gfx::Color> highlightedTextColor() const { return highlightedColor_; }
  void setHighlightedTextColor(std::optional<gfx::Color> color);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment alignment);
  // 0: as many lines as needed.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  gfx::LineBreakMode lineBreakMode() const { return breakMode_; }
  void setLineBreakMode(gfx::LineBreakMode mode);
  // Outlined text (the comment overlay's stroke-then-fill).
  const gfx::TextDrawOptions& drawOptions() const { return drawOptions_; }
  void setDrawOptions(const gfx::TextDrawOptions& options);
  std::optional<gfx::Shadow> shadow() const { return shadow_; }
  void setShadow(std::optional<gfx::Shadow> shadow);
  // One-line text wider than the bounds is drawn in a smaller font, down to the scale factor.
  bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
  void setAdjustsFontSizeToFitWidth(bool on);
  double minimumScaleFactor() const { return minimumScale_; }
  void setMinimumScaleFactor(double scale);
  // Width used for wrapping by constraint layout and sizeToFit (0: the current width).
  double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxWidth_ = width; }

  gfx::Size sizeThatFits(gfx::Size size) const override;
  gfx::Size intrinsicContentSize() const override;
  void draw(gfx::Canvas& canvas) override;
  void didMoveToWindow() override;

  // How many times labels on the calling thread have rasterised their text (directly or into
  // kept pixels): for tests and benchmarks that check that kept pixels are placed instead.
  static uint64_t textDrawingsOnThisThread();
  // Largest kept drawing of one label; a larger one is drawn directly each time.
  static constexpr int64_t kMaxKeptBytes = 256 * 1024;

  // The text as laid out with all attributes (for subclasses and tests).
  gfx::AttributedString displayText() const;
  // Whether the text as drawn in the bounds shows whole: no line left out, no "…" in place of
  // what did not fit.
  bool drawsWholeText() const;

 private:
  void textChanged();
  // Something the drawn layout depends on changed: it is made again at the next draw.
  void layoutChanged();
  // The layout draw() draws: in the bounds, with the font shrunk to fit where asked. Kept until
  // layoutChanged() or a new bounds size.
  gfx::TextLayout& drawnLayout() const;
  // Draws the text clipped to `clip` (the part of the bounds the text is centred in).
  void drawText(gfx::Canvas& canvas, const gfx::Rect& clip) const;
  // Places the kept pixels of the same drawing, making them at its second drawing in a row (at
  // once while its transform is animated). False when the drawing is to be made directly: a
  // first drawing, a canvas that cannot take kept pixels, or a drawing too large to keep.
  bool drawKept(gfx::Canvas& canvas, const gfx::Rect& clip);
  // From the label's space to itself as it lies without what an animation does to its own
  // transform.
  gfx::AffineTransform animatedTransformUndone() const;
  // Something that changes the drawn pixels changed.
  void dropKept();

  std::string text_;
  std::optional<gfx::AttributedString> attributed_;
  gfx::FontPtr font_;
  gfx::Color textColor_ = gfx::Color::blackColor();
  std::optional<gfx::Color> highlightedColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
  int lines_ = 1;
  gfx::LineBreakMode breakMode_ = gfx::LineBreakMode::TruncateTail;
  gfx::TextDrawOptions drawOptions_;
  std::optional<gfx::Shadow> shadow_;
  double preferredMaxWidth_ = 0;
  bool adjustsFont_ = false;
  double minimumScale_ = 0;
  mutable std::optional<gfx::TextLayout> drawn_;
  mutable gfx::Size drawnFor_;
  // The last measure and the width it was made for, until layoutChanged(): a label is measured
  // again with the same text at each layout of the views around it.
  struct Measured {
    double width = 0;
    gfx::Size size;
  };
  mutable std::optional<Measured> measured_;
  // The last drawing's key and, from its second drawing in a row on, its pixels.
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

}  // namespace ui
