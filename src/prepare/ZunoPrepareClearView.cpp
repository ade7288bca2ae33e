/*
 * A popup whose rounded dark background starts squashed to almost no height and grows upward from
 * its bottom edge when shown. It collapses again when dismissed and then removes itself. The two
 * buttons sit inside that background, so they scale with it. build must run after make_shared,
 * because it takes a weak pointer from shared_from_this. A tap on either button goes to the weak
 * delegate.
 */
#include "prepare/ZunoPrepareClearView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"

namespace {

// The height is scaled to nearly zero rather than exactly zero, since a zero scale would make the
// transform singular.
const gfx::AffineTransform kCollapsed = gfx::AffineTransform::scale(1, 0.0001);

}  // namespace

std::shared_ptr<ZunoPrepareClearView> ZunoPrepareClearView::make() {
  auto view = std::make_shared<ZunoPrepareClearView>();
  view->build();
  return view;
}

void ZunoPrepareClearView::build() {
  setBackgroundColor(gfx::Color::clearColor());
  backgroundView_ = std::make_shared<ui::ImageView>();
  backgroundView_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.3));
  backgroundView_->setCornerRadius(5);
  backgroundView_->setClipsToBounds(true);
  backgroundView_->setUserInteractionEnabled(true);
  // The popup starts collapsed, so that showInView has something to grow.
  backgroundView_->setTransform(kCollapsed);
  addSubview(backgroundView_);
  // The buttons bind weakly, so their actions never keep the popup alive.
  auto weak = std::weak_ptr<ZunoPrepareClearView>(
      std::static_pointer_cast<ZunoPrepareClearView>(shared_from_this()));
  for (int i = 0; i < 2; ++i) {
    auto button = ui::Button::make();
    button->setTag(kUpperTag + i);
    button->setTitleColor(gfx::Color::whiteColor());
    button->titleLabel()->setFont(gfx::Font::systemFont(14));
    button->addAction(
        base::bindWeak(weak, [](ZunoPrepareClearView& self, ui::Control& c,
                                uint32_t) { self.clearBtnClick(static_cast<ui::Button&>(c)); }),
        ui::ControlEventTouchUpInside);
    backgroundView_->addSubview(button);
    buttons_[i] = button;
  }
}

void ZunoPrepareClearView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Laid out untransformed: the scale only changes how it is drawn. Its anchor stays where it
  // was put, so the view fills the popup whichever point it grows from.
  const gfx::Size size = bounds().size;
  const gfx::Point anchor = backgroundView_->anchorPoint();
  backgroundView_->setBounds({0, 0, size.width, size.height});
  // The centre is placed where the anchor falls within the popup. For example, with a 45 x 95
  // popup and anchor (0.5, 1) the centre is (22.5, 95), and the frame then covers the popup
  // exactly.
  backgroundView_->setCenter({size.width * anchor.x, size.height * anchor.y});
  // Each button takes half the height. At 95 pt the upper one spans 0–47.5 and the lower one
  // 47.5–95.
  for (int i = 0; i < 2; ++i)
    buttons_[i]->setFrame({0, size.height / 2 * i, size.width, size.height / 2});
}

std::shared_ptr<ui::Button> ZunoPrepareClearView::button(int64_t tag) const {
  // Any tag other than 10 or 11 gives null.
  if (tag != kUpperTag && tag != kLowerTag)
    return nullptr;
  return buttons_[tag - kUpperTag];
}

void ZunoPrepareClearView::updateClearTitle(const std::string& current) {
  BASE_DCHECK_MAIN_THREAD();
  std::vector<std::string> list;
  if (current == "人物")
    list = {"户外", "人物"};
  else if (current == "户外")
    list = {"人物", "户外"};
  // The loop stops one short of the end, so only the upper button is titled. For "人物" it gets
  // "户外", and the reverse for "户外". Any other title leaves the list empty and changes nothing.
  for (size_t i = 0; i + 1 < list.size(); ++i)
    buttons_[i]->setTitle(list[i]);
}

void ZunoPrepareClearView::setAnchorPoint(gfx::Point anchor, ui::View& view) {
  // The bounds are brought up to date first, so the shift below uses the real size.
  view.layoutIfNeeded();
  // The centre is where the anchor sits: it moves with the anchor by the same share of the
  // bounds, or the frame would jump by the difference.
  const gfx::Size size = view.bounds().size;
  const gfx::Point old = view.anchorPoint();
  const gfx::Point center = view.center();
  // For example, moving a 95 pt tall view's anchor from (0.5, 0.5) to (0.5, 1) moves its centre
  // down 47.5 pt.
  view.setCenter(
      {center.x + (anchor.x - old.x) * size.width, center.y + (anchor.y - old.y) * size.height});
  view.setAnchorPoint(anchor);
}

void ZunoPrepareClearView::showInView() {
  BASE_DCHECK_MAIN_THREAD();
  // The background must take the popup's size before its anchor moves to the bottom centre, which
  // is the edge it grows from.
  layoutIfNeeded();
  setAnchorPoint({0.5, 1.0}, *backgroundView_);
  auto back = backgroundView_;
  ui::View::animate(kAnimation, [back] { back->setTransform(gfx::AffineTransform::identity()); });
}

void ZunoPrepareClearView::dismiss() {
  BASE_DCHECK_MAIN_THREAD();
  auto self = shared_from_this();
  auto back = backgroundView_;
  ui::View::animate(
      kAnimation, [back] { back->setTransform(kCollapsed); },
      [self](bool) { self->removeFromSuperview(); });
}

void ZunoPrepareClearView::clearBtnClick(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  // If the delegate is gone, the tap does nothing.
  if (auto d = delegate_.lock())
    d->clearTypeSelectFinished(button);
}
