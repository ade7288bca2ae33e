/*
 * Behaviour shared by the kit's modal cards: attaching to the main window, the dimming layer, the
 * button bar and the grow and shrink animations. A subclass attaches itself, adds the dimming view
 * and its card, then shows it with springIn. Its buttons are routed to the virtual optionClick and
 * closeLiveClick. shrinkAway reverses springIn and takes the overlay out of the window after the
 * caller's block.
 */
#include "uikit/ZunoCardOverlay.h"

#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoAlertBar.h"
#include "uikit/ZunoKitSupport.h"

std::vector<std::shared_ptr<ui::Button>> ZunoCardOverlay::buttons() const {
  std::vector<std::shared_ptr<ui::Button>> out;
  // Only weak references are kept, so buttons that no longer exist are skipped.
  for (const auto& weak : buttons_) {
    if (auto b = weak.lock())
      out.push_back(b);
  }
  return out;
}

std::shared_ptr<ui::Window> ZunoCardOverlay::attachToMainWindow() {
  auto window = ZunoKitSupport::mainWindow();
  // The frame is set even when there is no main window; in that case the overlay stays detached
  // and the result is null.
  setFrame(ui::Screen::main().bounds());
  if (window)
    window->addSubview(shared_from_this());
  return window;
}

std::shared_ptr<ui::View> ZunoCardOverlay::addDimmingView() {
  auto back = std::make_shared<ui::View>(bounds());
  back->setBackgroundColor(gfx::Color::fromWhite(0.2, 0.7));
  // Starts invisible; springIn fades it up to full alpha.
  back->setAlpha(0);
  back->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  addSubview(back);
  return back;
}

void ZunoCardOverlay::fillButtonBar(ui::View& bar, const std::vector<std::string>& titles) {
  std::weak_ptr<ZunoCardOverlay> weak =
      std::static_pointer_cast<ZunoCardOverlay>(shared_from_this());
  auto made = ZunoAlertBar::fill(bar, titles, base::bindWeak(weak, &ZunoCardOverlay::optionClick),
                                 base::bindWeak(weak, &ZunoCardOverlay::closeLiveClick));
  // Replaces any earlier set of buttons.
  buttons_.assign(made.begin(), made.end());
}

void ZunoCardOverlay::springIn(const std::shared_ptr<ui::View>& card,
                               const std::shared_ptr<ui::View>& dimming,
                               double dimmingDuration) {
  ui::View::animateWithSpring(0.3, 0, 0.6, 0.4, ui::AnimationOptions::LayoutSubviews,
                              [card] { card->setTransform(gfx::AffineTransform::identity()); });
  ui::View::animate(dimmingDuration, [dimming] { dimming->setAlpha(1); });
}

void ZunoCardOverlay::shrinkAway(const std::shared_ptr<ui::View>& card,
                                 const std::shared_ptr<ui::View>& dimming,
                                 std::function<void(bool)> beforeRemoval) {
  // The overlay holds itself through both closures, so it lives until the removal even if every
  // other owner lets go.
  auto self = shared_from_this();
  ui::View::animate(
      0.3, 0, ui::AnimationOptions::LayoutSubviews,
      [self, card, dimming] {
        self->layoutIfNeeded();
        if (card)
          card->setTransform(gfx::AffineTransform::scale(kTinyScale, kTinyScale));
        if (dimming)
          dimming->setAlpha(0);
      },
      [self, beforeRemoval](bool finished) {
        if (beforeRemoval)
          beforeRemoval(finished);
        // Removal happens whether or not the animation finished, and only after the caller's block
        // has run.
        self->removeFromSuperview();
      });
}
