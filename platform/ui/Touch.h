#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are kept in window coordinates and converted on demand,
// so a touch stays right while the views under it move.
class Touch {
 public:
  TouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }
  int tapCount() const { return tapCount_; }
  // The view the touch began on (the hit-test result), or null once it is gone.
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  // Location in `view`'s coordinates; null means the window's.
  gfx::Point locationInView(const View* view) const;
  gfx::Point previousLocationInView(const View* view) const;
  const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

 private:
  friend class Window;
  TouchPhase phase_ = TouchPhase::Began;
  double timestamp_ = 0;
  int tapCount_ = 1;
  gfx::Point location_;  // window coordinates
  gfx::Point previous_;
  std::weak_ptr<View> view_;
  std::weak_ptr<Window> window_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

using Touches = std::vector<std::shared_ptr<Touch>>;

// What comes with a touch callback: the time and every touch now on the screen.
struct Event {
  double timestamp = 0;
  Touches allTouches;
};

}  // namespace ui
