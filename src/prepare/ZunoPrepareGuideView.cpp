/*
 * Builds the full-screen guide: a background picture chosen by the broadcast's orientation when
 * the guide is made, and the guide picture at its natural size. A tap gesture and the cancel
 * handler both lead to tapView, and both are bound weakly. build must follow make_shared because
 * it uses shared_from_this.
 */
#include "prepare/ZunoPrepareGuideView.h"

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<ZunoPrepareGuideView> ZunoPrepareGuideView::make() {
  auto view = std::make_shared<ZunoPrepareGuideView>();
  view->build();
  return view;
}

void ZunoPrepareGuideView::build() {
  background_ = std::make_shared<ui::ImageView>(gfx::Image::named(
      ZunoLiveConfig::sharedConfig().isLiveVertical() ? "prepare_guideBg_portrait"
                                                      : "prepare_guideBg_landscape"));
  background_->setContentMode(ui::ContentMode::TopLeft);
  background_->setClipsToBounds(true);
  background_->setUserInteractionEnabled(true);
  addSubview(background_);
  guide_ = std::make_shared<ui::ImageView>(gfx::Image::named("prepare_usercenter_guide"));
  addSubview(guide_);
  const std::weak_ptr<ZunoPrepareGuideView> weak =
      std::static_pointer_cast<ZunoPrepareGuideView>(shared_from_this());
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
      weak, [](ZunoPrepareGuideView& self, ui::GestureRecognizer&) { self.tapView(); })));
  // Escape ends the guide as the tap does.
  setCancel(base::bindWeak(weak, [](ZunoPrepareGuideView& self) { self.tapView(); }));
}

void ZunoPrepareGuideView::layoutSubviews() {
  ui::View::layoutSubviews();
  background_->setFrame(bounds());
  // With no guide picture the size is zero, so the guide shows nothing.
  const gfx::Size size = guide_->image() ? guide_->image()->size() : gfx::Size{};
  guide_->setFrame({2, 70, size.width, size.height});
}

void ZunoPrepareGuideView::tapView() {
  BASE_DCHECK_MAIN_THREAD();
  // The guide is held so the callback and the removal can finish even if they release its last
  // owner.
  auto keep = shared_from_this();
  // The callback runs while the guide is still on screen, before it is removed.
  if (prepareGuideViewCallback_)
    prepareGuideViewCallback_();
  removeFromSuperview();
}
