/*
 * Declares the direction bits and the swipe recognizer. direction_ is a mask of these bits that
 * touchesMoved tests with &, so several directions can be allowed at once by or-ing them together.
 */
#pragma once

#include <cstdint>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Each direction is its own bit, so they combine with | into one mask.
enum SwipeDirection : uint32_t {
  SwipeDirectionRight = 1 << 0,
  SwipeDirectionLeft = 1 << 1,
  SwipeDirectionUp = 1 << 2,
  SwipeDirectionDown = 1 << 3,
};

// Recognized when the finger travels 50 points in an allowed direction, mostly straight, within
// half a second.
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMinimumDistance = 50;
  static constexpr double kMaximumDuration = 0.5;
  using GestureRecognizer::GestureRecognizer;
  std::string className() const override { return "SwipeGestureRecognizer"; }

  uint32_t direction() const { return direction_; }
  void setDirection(uint32_t direction) { direction_ = direction; }

 protected:
  void touchesBegan(const Touches& touches, const Event& event) override;
  void touchesMoved(const Touches& touches, const Event& event) override;
  void touchesEnded(const Touches& touches, const Event& event) override;

 private:
  // Only right is allowed by default. A mask of 0 never recognizes, and the gesture fails when the
  // touch ends.
  uint32_t direction_ = SwipeDirectionRight;
  gfx::Point start_;
  double startTime_ = 0;
};

}  // namespace ui
