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
//
// A host that shows the frames itself (a window) makes the ticks instead: while it says so, the
// links keep no timers and it ticks every running link once at each frame it makes, just
// before drawing it, as a display's refresh would. Things then move exactly as often as they
// are shown, and a frame that waits for a camera's picture takes them along.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
 public:
  using Callback = std::function<void(DisplayLink&)>;
  static std::shared_ptr<DisplayLink> make(Callback callback);
  ~DisplayLink();

  // Whether the host makes the ticks (main thread). Running links change over at once.
  static void setHostFrames(bool hostFrames);
  static bool hostFrames();
  // Whether a link waits for the next frame.
  static bool anyRunning();
  // The host's frame: ticks each running link once.
  static void tickRunning();

  // Starts ticking; a link that is already running keeps its rhythm.
  void start();
  void setPaused(bool paused);
  bool isPaused() const { return !running_; }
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
  void unschedule();

  Callback callback_;
  std::shared_ptr<base::Timer> timer_;
  bool running_ = false;
  bool valid_ = true;
  double timestamp_ = 0;
  double previous_ = 0;
  double interval_ = 0;
};

}  // namespace ui
