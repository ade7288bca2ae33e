/*
 * Builds a blue bar holding a back button and a centred title. The button's tap reaches backView,
 * which runs the block the owner set, and layoutSubviews places both below a 20-point top strip.
 */
#include "user_centre/ZunoFadeNavigationView.h"

#include "platform/base/WeakBind.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoFadeNavigationView> ZunoFadeNavigationView::make() {
  auto view = std::make_shared<ZunoFadeNavigationView>();
  view->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  view->setOpaque(true);
  view->backBtn_ = ZunoUserInfoKit::topBarBackButton(
      61, 17, base::bindWeak(view, [](ZunoFadeNavigationView& self) { self.backView(); }));
  view->addSubview(view->backBtn_);
  view->titleLbl_ =
      ZunoUserInfoKit::label(17, gfx::Color::whiteColor(), gfx::TextAlignment::Center);
  view->addSubview(view->titleLbl_);
  return view;
}

void ZunoFadeNavigationView::updateNavTitle(const std::string& title) {
  titleLbl_->setText(title);
}

// With no block set, a tap does nothing.
void ZunoFadeNavigationView::backView() {
  if (backBlock_)
    backBlock_();
}

void ZunoFadeNavigationView::layoutSubviews() {
  ui::View::layoutSubviews();
  auto size = bounds().size;
  backBtn_->setFrame({0, 20, 61, 44});
  // The title is inset 44 on each side so a long title keeps clear of the back button. At a height
  // of 64 the title is 44 tall.
  titleLbl_->setFrame({44, 20, size.width - 88, size.height - 20});
}
