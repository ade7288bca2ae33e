/*
 * Draws a gift row's combo counter as two outlined labels: the count on top and " combo" below it.
 * setComboCount builds the count text and hands it to keyAnimationWithText, which restarts a
 * scale-keyframe pop on the count label. The new text is set after a short main-queue delay, so it
 * changes partway through the pop.
 */
#include "gift/ZunoComboCountView.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/LayerAnimation.h"

ZunoComboCountView::ZunoComboCountView(const gfx::Rect& frame, int64_t comboCount)
    : ui::View(frame) {
  (void)comboCount;
  countLabel_ = std::make_shared<ZunoGiftLabel>();
  // The pop grows the count from its left edge, away from the row's own count that the
  // counter follows; grown about its middle it covered that count.
  countLabel_->setAnchorPoint({0, 0.5});
  countLabel_->setTextColor(kComboColor);
  countLabel_->setFont(gfx::Font::boldSystemFont(18));
  addSubview(countLabel_);
  comboLabel_ = std::make_shared<ZunoGiftLabel>();
  comboLabel_->setTextColor(kComboColor);
  comboLabel_->setFont(gfx::Font::boldSystemFont(10));
  comboLabel_->setText(" combo");
  addSubview(comboLabel_);
  // Runs layout at once so both labels have frames before the first layout pass.
  layoutSubviews();
}

void ZunoComboCountView::layoutSubviews() {
  ui::View::layoutSubviews();
  countLabel_->setBounds({0, 0, bounds().width(), 18});
  // With the anchor at (0, 0.5), this centre puts the label's left edge at x 0 and spans it from y
  // 0 to 18.
  countLabel_->setCenter({0, 9});
  comboLabel_->setFrame({0, 18, 100, 10});
}

gfx::AttributedString ZunoComboCountView::comboText(int64_t count) {
  gfx::TextAttributes blank;
  blank.font = gfx::Font::boldSystemFont(12);
  blank.foregroundColor = kComboColor;
  gfx::TextAttributes digits;
  digits.font = gfx::Font::boldSystemFont(18);
  digits.foregroundColor = kComboColor;
  // The leading blank is 12 points and the digits 18, so " x7" opens with a narrow gap.
  gfx::AttributedString text(" ", blank);
  text.append("x" + std::to_string(count), digits);
  return text;
}

void ZunoComboCountView::setComboCount(int64_t count) {
  BASE_DCHECK_MAIN_THREAD();
  keyAnimationWithText(comboText(count));
}

void ZunoComboCountView::keyAnimationWithText(const gfx::AttributedString& text) {
  BASE_DCHECK_MAIN_THREAD();
  // Resets any transform left on the label before adding the new pop.
  countLabel_->setTransform(gfx::AffineTransform::identity());
  ui::LayerAnimation pop = ui::LayerAnimation::scaleKeyframes({1.0, 1.5, 0.8, 1.0}, kPopDuration);
  // Even thirds: over the 0.3 s pop, each step (to 1.5, to 0.8, back to 1.0) takes 0.1 s.
  pop.keyTimes = {0, 1.0 / 3, 2.0 / 3, 1};
  countLabel_->addAnimation("pop", pop);
  std::weak_ptr<ZunoGiftLabel> weak = countLabel_;
  // The text is captured by value; the weak pointer skips the update if the counter's label is
  // gone by then.
  base::DispatchQueue::main()->after(kTextDelay, [weak, text] {
    if (auto label = weak.lock())
      label->setAttributedText(text);
  });
}
