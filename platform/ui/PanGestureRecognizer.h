#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A drag: begins once the finger has moved 10 points, reports the translation since the start
// and the velocity in points per second.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 10;
  // A finger that rests this long before lifting has no velocity.
  static constexpr double kStillTime = 0.1;
  using GestureRecognizer::GestureRecognizer;
  std::string className() const override { return "PanGestureRecognizer"; }

  gfx::Point translationInView(const View* view) const;
  void setTranslation(gfx::Point translation, const View* view);
  gfx::Point velocityInView(const View* view) const;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const Event& event) override;
  void touchesMoved(const Touches& touches, const Event& event) override;
  void touchesEnded(const Touches& touches, const Event& event) override;
  // Whether a drag that started at `start` (window coordinates) may begin at all.
  virtual bool acceptsStart(gfx::Point /*start*/) const { return true; }
  // Whether the drag may begin once it has moved `travel` (window points) past the hysteresis;
  // answering false fails the gesture so that another recognizer can have it.
  virtual bool acceptsTravel(gfx::Point /*travel*/) const { return true; }

 private:
  gfx::Point start_;  // window coordinates
  gfx::Point base_;   // where translation is measured from
  gfx::Point last_;
  gfx::Point velocity_;  // window points per second
  double lastTime_ = 0;
};

}  // namespace ui
