/*
 * A single-line grey label that can also pin its text to the top or the bottom of its bounds.
 * Middle is left to the base label's drawing; Top and Bottom lay the text out themselves and place
 * it.
 */
#include "uikit/ZunoAttributeLabel.h"

#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextLayout.h"
#include "uikit/ZunoKitSupport.h"

ZunoAttributeLabel::ZunoAttributeLabel(const gfx::Rect& frame) : ui::Label(frame) {
  setBackgroundColor(gfx::Color::clearColor());
  setTextColor(gfx::Color::fromWhite(0.6, 1));
  setFont(ZunoKitSupport::appFont(12));
  setNumberOfLines(1);
  verticalAlignment_ = VerticalAlignment::Top;
}

void ZunoAttributeLabel::setFontSize(int32_t size) {
  setFont(ZunoKitSupport::appFont(size));
}

void ZunoAttributeLabel::setVerticalAlignment(VerticalAlignment alignment) {
  verticalAlignment_ = alignment;
  // Asks for a redraw, because the alignment is only used in draw.
  setNeedsDisplay();
}

void ZunoAttributeLabel::draw(gfx::Canvas& canvas) {
  if (verticalAlignment_ == VerticalAlignment::Middle) {
    ui::Label::draw(canvas);
    return;
  }
  const gfx::Rect b = bounds();
  gfx::TextLayout layout(displayText());
  layout.setMaxSize({b.width(), b.height()});
  layout.setMaxLines(numberOfLines());
  layout.setAlignment(textAlignment());
  layout.setLineBreakMode(lineBreakMode());
  // The height is capped at the bounds. With bounds 30 high and text 14 high, Bottom draws at y =
  // 16; text taller than the bounds draws from 0 in both modes.
  const double h = std::min(layout.size().height, b.height());
  const double y = verticalAlignment_ == VerticalAlignment::Top ? 0 : b.height() - h;
  layout.draw(canvas, {b.x(), b.y() + y});
}
