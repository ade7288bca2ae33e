#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;

// A thin progress line along the bottom edge of a navigation controller's bar, for pages that
// load. One per controller: barFor() makes it on first use and attaches it; setProgress takes a
// percentage (0 to 100, clamped; not-a-number counts as 0) and slides the fill forward (a
// lower value sets it at once); cancel() removes the line at once, and the next setProgress
// starts a new one. Main thread only.
class NavigationProgressBar : public View {
 public:
  static constexpr double kHeight = 2;
  static constexpr double kFillDuration = 0.3;

  static std::shared_ptr<NavigationProgressBar> barFor(NavigationController& nav);
  // The controller's line while it shows, else null.
  static std::shared_ptr<NavigationProgressBar> existingBarFor(NavigationController& nav);
  static void setProgress(NavigationController& nav, float percent);
  static void cancel(NavigationController& nav);

  NavigationProgressBar();
  std::string className() const override { return "NavigationProgressBar"; }

  float progress() const { return progress_; }
  void setProgress(float percent);
  gfx::Color progressTintColor() const { return tint_; }
  void setProgressTintColor(gfx::Color color);
  // The fill's width as drawn now.
  std::shared_ptr<View> fillView() const { return fill_; }

  void layoutSubviews() override;

 private:
  float progress_ = 0;
  gfx::Color tint_ = gfx::Color::rgb(255, 255, 255, 0.9);
  std::shared_ptr<View> fill_;
};

}  // namespace ui
