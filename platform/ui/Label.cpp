#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/Canvas.h"

namespace ui {

Label::Label(const gfx::Rect& frame) : View(frame), font_(gfx::Font::systemFont(17)) {
  setUserInteractionEnabled(false);
  setBackgroundColor(std::nullopt);
}

void Label::textChanged() {
  invalidateIntrinsicContentSize();
  layoutChanged();
}

void Label::layoutChanged() {
  drawn_.reset();
  setNeedsDisplay();
}

void Label::setText(std::string text) {
  BASE_DCHECK_MAIN_THREAD();
  text_ = std::move(text);
  attributed_.reset();
  textChanged();
}

void Label::setAttributedText(std::optional<gfx::AttributedString> text) {
  BASE_DCHECK_MAIN_THREAD();
  attributed_ = std::move(text);
  text_ = attributed_ ? attributed_->string() : std::string();
  textChanged();
}

void Label::setFont(gfx::FontPtr font) {
  BASE_DCHECK_MAIN_THREAD();
  font_ = font ? std::move(font) : gfx::Font::systemFont(17);
  textChanged();
}

void Label::setTextColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  textColor_ = color;
  layoutChanged();
}

void Label::setHighlightedTextColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  highlightedColor_ = color;
  layoutChanged();
}

void Label::setHighlighted(bool highlighted) {
  BASE_DCHECK_MAIN_THREAD();
  highlighted_ = highlighted;
  layoutChanged();
}

void Label::setEnabled(bool enabled) {
  BASE_DCHECK_MAIN_THREAD();
  enabled_ = enabled;
  layoutChanged();
}

void Label::setTextAlignment(gfx::TextAlignment alignment) {
  BASE_DCHECK_MAIN_THREAD();
  alignment_ = alignment;
  layoutChanged();
}

void Label::setNumberOfLines(int lines) {
  BASE_DCHECK_MAIN_THREAD();
  lines_ = lines < 0 ? 0 : lines;
  textChanged();
}

void Label::setLineBreakMode(gfx::LineBreakMode mode) {
  BASE_DCHECK_MAIN_THREAD();
  breakMode_ = mode;
  textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
  BASE_DCHECK_MAIN_THREAD();
  adjustsFont_ = on;
  layoutChanged();
}

void Label::setMinimumScaleFactor(double scale) {
  BASE_DCHECK_MAIN_THREAD();
  minimumScale_ = std::clamp(scale, 0.0, 1.0);
  layoutChanged();
}

void Label::setDrawOptions(const gfx::TextDrawOptions& options) {
  BASE_DCHECK_MAIN_THREAD();
  drawOptions_ = options;
  setNeedsDisplay();
}

void Label::setShadow(std::optional<gfx::Shadow> shadow) {
  BASE_DCHECK_MAIN_THREAD();
  shadow_ = shadow;
  layoutChanged();
}

gfx::AttributedString Label::displayText() const {
  BASE_DCHECK_MAIN_THREAD();
  if (attributed_)
    return *attributed_;
  gfx::TextAttributes attributes;
  attributes.font = font_;
  gfx::Color color = highlighted_ && highlightedColor_ ? *highlightedColor_ : textColor_;
  if (!enabled_)
    color = color.withAlpha(color.alpha() * 0.44);
  attributes.foregroundColor = color;
  if (shadow_)
    attributes.shadow = shadow_;
  // The layout keeps only the start of a text over its bound. One character more than the
  // bound still tells it to cut, where it cuts the whole text, and spares copying and checking
  // the rest of a long text at every measure and draw.
  return gfx::AttributedString(
      std::string(base::Text::prefixCodePoints(text_, gfx::TextLayout::kMaxCharacters + 1)),
      attributes);
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  if (text_.empty())
    return {0, 0};
  double width = size.width;
  if (lines_ == 1 || width <= 0)
    width = 0;
  gfx::TextLayout layout(displayText());
  layout.setDefaultFont(font_);
  layout.setMaxSize({width, 0});
  layout.setMaxLines(lines_);
  // Measuring never truncates: one line is as wide as its text, any number of lines wrap.
  layout.setLineBreakMode(lines_ == 1   ? gfx::LineBreakMode::Clip
                          : lines_ == 0 ? gfx::LineBreakMode::WordWrap
                                        : breakMode_);
  const gfx::Size s = layout.size();
  return {std::ceil(s.width), std::ceil(s.height)};
}

gfx::Size Label::intrinsicContentSize() const {
  BASE_DCHECK_MAIN_THREAD();
  const double width =
      preferredMaxWidth_ > 0 ? preferredMaxWidth_ : std::numeric_limits<double>::infinity();
  return sizeThatFits({lines_ == 1 ? 0 : width, 0});
}

gfx::TextLayout& Label::drawnLayout() const {
  const gfx::Rect b = bounds();
  if (drawn_ && drawnFor_ == b.size)
    return *drawn_;
  gfx::AttributedString shown = displayText();
  if (adjustsFont_ && lines_ == 1 && !attributed_ && b.width() > 0) {
    const double natural = sizeThatFits({0, 0}).width;
    if (natural > b.width()) {
      const double scale = std::max(minimumScale_, b.width() / natural);
      shown.setFont(font_->withSize(font_->pointSize() * scale));
    }
  }
  gfx::TextLayout& layout = drawn_.emplace(std::move(shown));
  layout.setDefaultFont(font_);
  layout.setMaxSize({b.width(), b.height()});
  layout.setMaxLines(lines_);
  layout.setAlignment(alignment_);
  layout.setLineBreakMode(breakMode_);
  drawnFor_ = b.size;
  return layout;
}

bool Label::drawsWholeText() const {
  BASE_DCHECK_MAIN_THREAD();
  return text_.empty() || !drawnLayout().isTruncated();
}

void Label::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  if (text_.empty())
    return;
  const gfx::Rect b = bounds();
  const gfx::TextLayout& layout = drawnLayout();
  const double textHeight = std::min(layout.size().height, b.height());
  const double y = b.y() + std::max(0.0, (b.height() - textHeight) / 2);
  // Drawn as laid out for the whole bounds, under the bounds' lower part: the lines that show
  // are the same, and the kept layout stays as it is.
  canvas.save();
  canvas.clipToRect({b.x(), y, b.width(), b.maxY() - y});
  layout.draw(canvas, {b.x(), y}, drawOptions_);
  canvas.restore();
}

}  // namespace ui
