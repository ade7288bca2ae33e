/*
 * Puts a toast over a view: an overlay the size of the view that takes no touches, holding a dark
 * rounded box in the middle with a wrapped white label, which fades out and removes itself after
 * `duration` seconds. The label is measured against the view's width less 80, and the box adds 20
 * points of padding on each side.
 */
#include "uikit/ZunoTextToast.h"

#include <algorithm>

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/Font.h"

std::shared_ptr<ZunoTextToast> ZunoTextToast::show(ui::View& view,
                                                   const std::string& text,
                                                   double duration) {
  auto toast = std::make_shared<ZunoTextToast>();
  toast->setFrame(view.bounds());
  toast->setUserInteractionEnabled(false);
  view.addSubview(toast);
  toast->bezel_ = ui::View::make();
  toast->bezel_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));
  toast->bezel_->setCornerRadius(5);
  toast->addSubview(toast->bezel_);
  toast->label_ = std::make_shared<ui::Label>();
  toast->label_->setText(text);
  toast->label_->setNumberOfLines(0);
  toast->label_->setTextAlignment(gfx::TextAlignment::Center);
  toast->label_->setTextColor(gfx::Color::whiteColor());
  toast->label_->setFont(gfx::Font::boldSystemFont(16));
  toast->bezel_->addSubview(toast->label_);
  auto bounds = view.bounds().size;
  double maxWidth = bounds.width - 80;
  gfx::Size size = toast->label_->sizeThatFits({maxWidth, bounds.height});
  size.width = std::min(size.width, maxWidth);
  // For example, in a 375-wide view a 100 by 20 label gives a box at x 117.5 that is 140 wide and
  // 60 tall, with y at (height - 20) / 2 - 20.
  toast->bezel_->setFrame({(bounds.width - size.width) / 2 - 20,
                           (bounds.height - size.height) / 2 - 20, size.width + 40,
                           size.height + 40});
  toast->label_->setFrame({20, 20, size.width, size.height});
  std::weak_ptr<ui::View> weak = toast;
  // The weak captures let a toast that was removed or freed earlier skip the fade and the removal.
  base::DispatchQueue::main()->after(duration, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    ui::View::animate(
        kFadeDuration, [self] { self->setAlpha(0); },
        [weak](bool) {
          if (auto t = weak.lock())
            t->removeFromSuperview();
        });
  });
  return toast;
}
