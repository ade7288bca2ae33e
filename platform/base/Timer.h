#pragma once

#include <functional>
#include <memory>

#include "platform/base/RunLoop.h"

namespace base {

// A main-run-loop timer. The run loop keeps a valid timer alive, so the owner may hold it
// weakly; invalidate() stops it for good. A repeating timer that fires late skips the missed
// ticks rather than firing them all at once.
// Like its callbacks, a timer is used from the main thread only; background work uses
// DispatchTimer.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduled(double interval,
                                          bool repeats,
                                          Callback callback,
                                          RunLoopMode mode = RunLoopMode::Default);

  void invalidate();
  bool isValid() const;
  // Runs the callback now; a one-shot timer is invalidated by it, a repeating one keeps its
  // schedule.
  void fire();
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  RunLoopMode mode() const { return mode_; }
  // Monotonic time of the next firing.
  double fireTime() const;
  // Moves the next firing to `seconds` from now.
  void setFireAfter(double seconds);

  Timer(double interval, bool repeats, Callback callback, RunLoopMode mode);
  ~Timer();

 private:
  void arm(double deadline);
  void onDue();

  double interval_;
  bool repeats_;
  RunLoopMode mode_;
  Callback callback_;
  bool valid_ = true;
  double fireTime_ = 0;
  RunLoop::TimedId pending_ = 0;
  std::shared_ptr<Timer> selfRetain_;
};

// A cancellable, reschedulable delayed call on the main run loop ("perform after delay"):
// schedule() replaces any call still pending. Main thread only.
class DelayedCall {
 public:
  DelayedCall() = default;
  ~DelayedCall();
  DelayedCall(const DelayedCall&) = delete;
  DelayedCall& operator=(const DelayedCall&) = delete;

  void schedule(double delaySeconds, Task task, RunLoopMode mode = RunLoopMode::Default);
  void cancel();
  bool isPending() const;

 private:
  std::shared_ptr<struct DelayedCallState> state_;
};

}  // namespace base
