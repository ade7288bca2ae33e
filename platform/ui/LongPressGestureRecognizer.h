#pragma once

#include "platform/base/Timer.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Begins when a finger stays down (moving less than 10 points) for minimumPressDuration;
// then reports moves as Changed and the lift as Ended.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  std::string className() const override { return "LongPressGestureRecognizer"; }

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const Event& event) override;
  void touchesMoved(const Touches& touches, const Event& event) override;
  void touchesEnded(const Touches& touches, const Event& event) override;
  void touchesCancelled(const Touches& touches, const Event& event) override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  gfx::Point start_;
  base::DelayedCall timer_;
};

}  // namespace ui
