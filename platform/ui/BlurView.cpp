/*
 * Paints a translucent white or dark wash over the bounds according to the style, and hands out a
 * content view, made on demand, that each layout pass sets to the bounds.
 */
#include "platform/ui/BlurView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"

namespace ui {

BlurView::BlurView(BlurEffectStyle style, const gfx::Rect& frame) : View(frame), style_(style) {}

void BlurView::setStyle(BlurEffectStyle style) {
  BASE_DCHECK_MAIN_THREAD();
  style_ = style;
  setNeedsDisplay();
}

std::shared_ptr<View> BlurView::contentView() {
  BASE_DCHECK_MAIN_THREAD();
  // Made, sized and added on the first call; later calls return the same view.
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
  }
  return contentView_;
}

void BlurView::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  View::layoutSubviews();
  if (contentView_)
    contentView_->setFrame(bounds());
}

void BlurView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  switch (style_) {
    case BlurEffectStyle::ExtraLight:
      canvas.setFillColor(gfx::Color::fromWhite(0.97, 0.82));
      break;
    case BlurEffectStyle::Light:
      canvas.setFillColor(gfx::Color::fromWhite(0.97, 0.6));
      break;
    case BlurEffectStyle::Dark:
      canvas.setFillColor(gfx::Color::fromWhite(0.11, 0.73));
      break;
  }
  canvas.fillRect(bounds());
}

}  // namespace ui
