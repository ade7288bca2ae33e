#pragma once

#include <functional>
#include <memory>

namespace base {
class Timer;
}

namespace ui {

// A tick at each frame of the installed frame source (FrameSource.h), main thread only. Where the
// source only paces, the link ticks on a timer of its own at the source's interval (sixty a
// second with none) on the main run loop, in every mode, so it keeps going while a scroll view
// is dragged. Where the source ticks the links (a window), the link keeps no timer and ticks at
// each frame the source shows, just before it is drawn: things then move exactly as often as
// they are shown, and a frame that waits for a camera's picture takes them along. A running link
// changes over at once when another source is installed, and takes a new interval at its next
// tick. Timestamps are the clock's monotonic time, so a manual clock drives it in tests.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
 public:
  using Callback = std::function<void(DisplayLink&)>;
  static std::shared_ptr<DisplayLink> make(Callback callback);
  ~DisplayLink();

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
  friend class FrameSource;
  // Running links take to the source installed now: timers of their own or its frames.
  static void frameSourceChanged();
  // Whether a link waits for the next frame.
  static bool anyRunning();
  // A source's frame: ticks each running link once.
  static void tickRunning();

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
