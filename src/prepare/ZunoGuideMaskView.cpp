/*
 * Builds the guide overlay. On its first layout it makes a dimming layer with an oval hole over
 * maskRect. setHasCallback then adds either a button over the hole that runs the action or a tap
 * recognizer that only dismisses. setGuideImage places the picture beside the hole by direction.
 * Both exits end in removeFromSuperview, so the overlay lives only as long as its superview or
 * another owner keeps it.
 */
#include "prepare/ZunoGuideMaskView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/ui/TapGestureRecognizer.h"

ZunoGuideMaskView::ZunoGuideMaskView(const gfx::Rect& frame) : ui::View(frame) {
  setBackgroundColor(gfx::Color::clearColor());
  setOpaque(false);
  // Escape takes the guide away, as the tap that ends it does, without its hole's action: the
  // key names no place on the screen.
  setCancel([this] { tapView(); });
}

void ZunoGuideMaskView::layoutSubviews() {
  ui::View::layoutSubviews();
  // The dimming is made once, over the whole overlay, with the oval left clear.
  if (dimming_)
    return;
  dimming_ = std::make_shared<ui::ShapeView>(bounds());
  gfx::Path path;
  path.addRect(bounds());
  path.addEllipse(maskRect_);
  dimming_->setPath(path);
  dimming_->setFillRule(gfx::FillRule::EvenOdd);
  dimming_->setFillColor(backColor_);
  dimming_->setAlpha(0.5);
  dimming_->setUserInteractionEnabled(false);
  // Index 0 puts it under the hole button and guide picture; it ignores touches, so they reach
  // those and the tap recognizer.
  insertSubview(dimming_, 0);
}

void ZunoGuideMaskView::setHasCallback(bool has) {
  BASE_DCHECK_MAIN_THREAD();
  // Captured weakly so the hole button and tap recognizer don't keep the view alive.
  auto weak = weak_from_this();
  if (has) {
    holeButton_ = ui::Button::make();
    holeButton_->setFrame(maskRect_);
    holeButton_->addAction(
        [weak](ui::Control&, uint32_t) {
          if (auto self = std::static_pointer_cast<ZunoGuideMaskView>(weak.lock()))
            self->eventCallback();
        },
        ui::ControlEventTouchUpInside);
    addSubview(holeButton_);
  } else {
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
      if (auto self = std::static_pointer_cast<ZunoGuideMaskView>(weak.lock()))
        self->tapView();
    }));
  }
}

gfx::Point ZunoGuideMaskView::guideOrigin(uint64_t direction,
                                          const gfx::Rect& hole,
                                          gfx::Size image) {
  const double x = hole.origin.x;
  const double y = hole.origin.y;
  switch (direction) {
    case 1:
      // Hole (100, 200, 60, 40) with a 80×30 picture: x = 100 + 60 − 80 − 8 = 72, y = 200 − 30 −
      // 10 = 160.
      return {x + hole.size.width - image.width - 8, y - image.height - 10};
    case 3:
      // Same hole and picture: y = 200 + 30 + 10 = 240; the offset uses the picture's height, not
      // the hole's.
      return {x + hole.size.width - image.width - 8, y + image.height + 10};
    case 4:
      return {x + 8, y + image.height + 10};
    default:
      return {x + 8, y - image.height - 10};
  }
}

void ZunoGuideMaskView::setGuideImage(gfx::ImagePtr image) {
  BASE_DCHECK_MAIN_THREAD();
  // A null image gives a zero size, so an empty image view sits at the offset corner.
  const gfx::Size size = image ? image->size() : gfx::Size{};
  guideImageView_ = std::make_shared<ui::ImageView>(image);
  const gfx::Point origin = guideOrigin(directionType_, maskRect_, size);
  guideImageView_->setFrame({origin.x, origin.y, size.width, size.height});
  addSubview(guideImageView_);
}

void ZunoGuideMaskView::eventCallback() {
  BASE_DCHECK_MAIN_THREAD();
  // Keeps the view alive until both the callback and the removal are over, even if the callback
  // drops the last other owner.
  auto keep = shared_from_this();
  if (actionCallback_)
    actionCallback_();
  removeFromSuperview();
}

void ZunoGuideMaskView::tapView() {
  BASE_DCHECK_MAIN_THREAD();
  removeFromSuperview();
}
