#pragma once

#include <functional>
#include <memory>

namespace base {
class Timer;
}

namespace ui {

// A tick at the screen's frame interval (Screen::frameInterval, 60 a second unless the host says
// otherwise) on the main run loop, in every mode, so it keeps going while a scroll view is
// dragged. A running link takes a new interval at its next tick. Timestamps are the clock's
// monotonic time, so a manual clock drives it in tests.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
 public:
  using Callback = std::function<void(DisplayLink&)>;
  static std::shared_ptr<DisplayLink> make(Callback callback);
  ~DisplayLink();

  // Starts ticking; a link that is already running keeps its rhythm.
  void start();
  void setPaused(bool paused);
  bool isPaused() const { return !timer_; }
  // Stops for good.
  void invalidate();
  // Time of the current tick and the one before it.
  double timestamp() const { return timestamp_; }
  double previousTimestamp() const { return previous_; }
  double duration() const { return interval_; }

  explicit DisplayLink(Callback callback);

 private:
  void tick();
  void schedule();

  Callback callback_;
  std::shared_ptr<base::Timer> timer_;
  bool valid_ = true;
  double timestamp_ = 0;
  double previous_ = 0;
  double interval_ = 0;
};

}  // namespace ui
