#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// What the kit's modal cards share: they cover the whole screen, dim it with a grey layer,
// spring their card in from a speck, and the alerts among them end in a bar of one or two
// buttons (the option and the cancel path).
class ZunoCardOverlay : public ui::View {
 public:
  // The speck the card grows from and shrinks back to.
  static constexpr double kTinyScale = 0.0001;

  using ui::View::View;

  // The bar's buttons, left to right.
  std::vector<std::shared_ptr<ui::Button>> buttons() const;
  // The two button paths; cards without buttons ignore them.
  virtual void optionClick() {}
  virtual void closeLiveClick() {}

 protected:
  // Covers the screen and joins the application's main window (when there is one).
  std::shared_ptr<ui::Window> attachToMainWindow();
  // Adds the transparent dimming layer (grey of white level 0.2 at alpha 0.7) over the whole
  // card view.
  std::shared_ptr<ui::View> addDimmingView();
  // Fills the sized bar with the buttons of the titles, wired to the two paths.
  void fillButtonBar(ui::View& bar, const std::vector<std::string>& titles);
  // The spring that brings the card to its size (0.3 s, damping 0.6, velocity 0.4) and the
  // plain fade of the dimming layer that goes with it.
  static void springIn(const std::shared_ptr<ui::View>& card,
                       const std::shared_ptr<ui::View>& dimming,
                       double dimmingDuration);
  // Shrinks the card back to a speck over 0.3 s (fading the dimming layer too when given), then
  // runs `beforeRemoval` (when given) with the finished flag and leaves the window.
  void shrinkAway(const std::shared_ptr<ui::View>& card,
                  const std::shared_ptr<ui::View>& dimming,
                  std::function<void(bool)> beforeRemoval = nullptr);

 private:
  std::vector<std::weak_ptr<ui::Button>> buttons_;
};
