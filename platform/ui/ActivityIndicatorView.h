#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace base {
class Timer;
}

namespace ui {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// A spinner: twelve spokes whose brightest one turns while animating (12 steps a second on
// the clock). Hidden when stopped, unless told otherwise.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(
      ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
  ~ActivityIndicatorView() override;
  std::string className() const override { return "ActivityIndicatorView"; }

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  ActivityIndicatorViewStyle style() const { return style_; }
  gfx::Color color() const { return color_; }
  void setColor(gfx::Color color);
  // The spoke drawn brightest now.
  int step() const { return step_; }

  gfx::Size sizeThatFits(gfx::Size size) const override;
  gfx::Size intrinsicContentSize() const override { return sizeThatFits({}); }
  void draw(gfx::Canvas& canvas) override;

 private:
  ActivityIndicatorViewStyle style_;
  gfx::Color color_;
  bool hidesWhenStopped_ = true;
  int step_ = 0;
  std::shared_ptr<base::Timer> timer_;
};

}  // namespace ui
