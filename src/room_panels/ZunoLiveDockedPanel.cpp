/*
 * Implements the docked panel frame. setUp() pins the content block to one edge with constraints
 * and attaches tap and swipe recognizers that call outsideTouched(). showInView() and dismiss()
 * slide the block through the outOfSight() translation, and hiddenContentView() fades it. leaving_
 * is set by dismiss() and cleared by showInView(); it gates the Escape handler, so a panel that is
 * already sliding out is not closed a second time.
 */
#include "room_panels/ZunoLiveDockedPanel.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "room_panels/ZunoPanelTouchFilter.h"

ZunoLiveDockedPanel::ZunoLiveDockedPanel(uint64_t direction, double landscapeWidth)
    : viewDirection_(direction), landscapeWidth_(landscapeWidth) {
  setBackgroundColor(gfx::Color::clearColor());
  // Escape closes the panel as a tap beside it does.
  setCancel([this] {
    if (!leaving_)
      outsideTouched();
  });
}

void ZunoLiveDockedPanel::setUp() {
  auto panel = std::static_pointer_cast<ZunoLiveDockedPanel>(shared_from_this());
  auto content = ui::View::make();
  content->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));
  addSubview(content);
  // Only directions 0 and 1 get constraints; any other value leaves the content block
  // unconstrained.
  content->makeConstraints([&](ui::ConstraintMaker& make) {
    if (viewDirection_ == 0) {
      make.left().equalTo(panel);
      make.right().equalTo(panel);
      make.bottom().equalTo(panel);
      make.height().equalTo(kPortraitHeight);
    } else if (viewDirection_ == 1) {
      make.top().equalTo(panel);
      make.right().equalTo(panel);
      make.bottom().equalTo(panel);
      make.width().equalTo(landscapeWidth_);
    }
  });
  contentView_ = content;

  // One weakly bound handler serves both recognizers, so a pending gesture does not keep the panel
  // alive.
  auto touched = base::bindWeak(
      panel, [](ZunoLiveDockedPanel& self, ui::GestureRecognizer&) { self.outsideTouched(); });
  auto tap = std::make_shared<ui::TapGestureRecognizer>(touched);
  tap->setDelegate(panel);
  addGestureRecognizer(tap);
  auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(touched);
  if (viewDirection_ == 0)
    swipe->setDirection(ui::SwipeDirectionDown);
  else if (viewDirection_ == 1)
    swipe->setDirection(ui::SwipeDirectionRight);
  swipe->setDelegate(panel);
  addGestureRecognizer(swipe);
}

gfx::AffineTransform ZunoLiveDockedPanel::outOfSight() const {
  if (viewDirection_ == 0)
    return gfx::AffineTransform::translation(0, kPortraitHeight);
  if (viewDirection_ == 1)
    return gfx::AffineTransform::translation(landscapeWidth_, 0);
  return gfx::AffineTransform::identity();
}

void ZunoLiveDockedPanel::showInView() {
  BASE_DCHECK_MAIN_THREAD();
  // Applies the constraints first, so the content has its final frame before the out-of-sight
  // transform is set and animated back to identity.
  layoutIfNeeded();
  leaving_ = false;
  auto content = contentView();
  content->setTransform(outOfSight());
  ui::View::animate(kSlideTime,
                    [content] { content->setTransform(gfx::AffineTransform::identity()); });
}

void ZunoLiveDockedPanel::dismiss() {
  BASE_DCHECK_MAIN_THREAD();
  leaving_ = true;
  auto content = contentView();
  const gfx::AffineTransform away = outOfSight();
  auto panel = std::static_pointer_cast<ZunoLiveDockedPanel>(shared_from_this());
  // The completion holds the panel strongly, so the panel lives until the slide ends;
  // didSlideOut() then runs before the panel leaves the view tree.
  ui::View::animate(
      kSlideTime,
      [panel, content, away] {
        panel->layoutIfNeeded();
        content->setTransform(away);
      },
      [panel](bool) {
        panel->didSlideOut();
        panel->removeFromSuperview();
      });
}

void ZunoLiveDockedPanel::hiddenContentView(bool hidden) {
  BASE_DCHECK_MAIN_THREAD();
  auto content = contentView();
  if (hidden) {
    ui::View::animate(kFadeTime, [content] { content->setAlpha(0); });
    return;
  }
  // Only the fade-in clears isKeyboardShow_, and it does so through a weak binding, so a panel
  // freed during the fade is left alone.
  std::weak_ptr<ZunoLiveDockedPanel> weak =
      std::static_pointer_cast<ZunoLiveDockedPanel>(shared_from_this());
  ui::View::animate(
      kFadeTime, [content] { content->setAlpha(1); },
      base::bindWeak(weak,
                     [](ZunoLiveDockedPanel& panel, bool) { panel.isKeyboardShow_ = false; }));
}

bool ZunoLiveDockedPanel::outsideTouchOnlyEndsTyping() {
  return ui::Keyboard::shared().hasOnScreenKeyboard();
}

bool ZunoLiveDockedPanel::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                              const ui::Touch& touch) {
  return ZunoPanelTouchFilter::shouldReceive(touch, ZunoPanelTouchFilter::kPanelControls);
}
