/*
 * Fades a panel of five share buttons in and out over a background picture chosen by the
 * broadcast's orientation. A tap toggles the button, then after a delay tells the weak delegate
 * the button's tag and removes the panel without fading. build must follow make_shared, since the
 * buttons bind to a weak pointer from shared_from_this.
 */
#include "prepare/ZunoPrepareShareView.h"

#include "model/ZunoLiveConfig.h"
#include "model/ZunoPrepareDefaults.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

std::shared_ptr<ZunoPrepareShareView> ZunoPrepareShareView::make() {
  auto view = std::make_shared<ZunoPrepareShareView>();
  view->build();
  return view;
}

gfx::ImagePtr ZunoPrepareShareView::shareBackImage() {
  return gfx::Image::named(ZunoLiveConfig::sharedConfig().isLiveVertical()
                               ? "prepare_share_portrait"
                               : "prepare_share_landscape");
}

gfx::Size ZunoPrepareShareView::shareViewSize() {
  auto image = shareBackImage();
  // A missing picture gives zero size.
  return image ? image->size() : gfx::Size{};
}

void ZunoPrepareShareView::build() {
  // The panel starts fully transparent so that showInView fades it in.
  setAlpha(0);
  backView_ = std::make_shared<ui::ImageView>(shareBackImage());
  backView_->setUserInteractionEnabled(true);
  addSubview(backView_);
  shareView_ = std::make_shared<ui::View>();
  backView_->addSubview(shareView_);
  // Both image lists are read at indices 0 to 4, so each must hold at least five names.
  const auto normal = ZunoPrepareDefaults::prepareShareNormalImages();
  const auto selected = ZunoPrepareDefaults::prepareShareSelectImages();
  auto weak = std::weak_ptr<ZunoPrepareShareView>(
      std::static_pointer_cast<ZunoPrepareShareView>(shared_from_this()));
  for (size_t i = 0; i < 5; ++i) {
    auto button = ui::Button::make();
    // Tags run from 533 to 537 in list order.
    button->setTag(kFirstTag + int64_t(i));
    button->setImage(gfx::Image::named(normal[i]));
    button->setImage(gfx::Image::named(selected[i]), ui::ControlStateSelected);
    button->addAction(
        base::bindWeak(weak, [](ZunoPrepareShareView& self, ui::Control& c,
                                uint32_t) { self.shareBtnClick(static_cast<ui::Button&>(c)); }),
        ui::ControlEventTouchUpInside);
    shareView_->addSubview(button);
    buttons_[i] = button;
  }
}

void ZunoPrepareShareView::layoutSubviews() {
  ui::View::layoutSubviews();
  const gfx::Size size = bounds().size;
  backView_->setFrame({0, 0, size.width, size.height});
  // The inner area is inset 5 pt and is 122 pt high, which is two rows of 61.
  shareView_->setFrame({5, 5, size.width - 10, 122});
  const double w = shareView_->bounds().size.width * double(1.0f / 3.0f);
  const double h = 61;
  for (int i = 0; i < 5; ++i) {
    // Buttons 0–2 fill the first row and 3–4 take the first two columns of the second row. At 200
    // pt wide each cell is about 63.3 x 61.
    const int column = i < 3 ? i : i - 3;
    const int row = i < 3 ? 0 : 1;
    buttons_[i]->setFrame({w * column, h * row, w, h});
  }
}

std::shared_ptr<ui::Button> ZunoPrepareShareView::button(int64_t tag) const {
  // Tags outside 533–537 give null.
  if (tag < kFirstTag || tag >= kFirstTag + 5)
    return nullptr;
  return buttons_[tag - kFirstTag];
}

void ZunoPrepareShareView::showInView() {
  BASE_DCHECK_MAIN_THREAD();
  // Layout is done before the animation, so only the alpha change is animated.
  layoutIfNeeded();
  auto self = shared_from_this();
  ui::View::animate(kFade, [self] { self->setAlpha(1); });
}

void ZunoPrepareShareView::dismiss() {
  BASE_DCHECK_MAIN_THREAD();
  auto self = shared_from_this();
  ui::View::animate(
      double(float(kFade)), [self] { self->setAlpha(0); },
      [self](bool) { self->removeFromSuperview(); });
}

void ZunoPrepareShareView::shareBtnClick(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  // The selected state flips at once, so the chosen target shows selected during the delay.
  button.setSelected(!button.isSelected());
  const int64_t tag = button.tag();
  auto weak = std::weak_ptr<ZunoPrepareShareView>(
      std::static_pointer_cast<ZunoPrepareShareView>(shared_from_this()));
  // Only a weak pointer and a copy of the tag are captured. If the panel has already gone when the
  // delay ends, nothing is reported.
  base::DispatchQueue::main()->after(kReportDelay, [weak, tag] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate_.lock())
      d->prepareShareWithType(tag);
    self->removeFromSuperview();
  });
}
