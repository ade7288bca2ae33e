/*
 * Implements main-run-loop timers and delayed calls on top of RunLoop::main()'s timed posts. A
 * timer keeps one timed post pending; when it comes due, a second step is posted in the timer's
 * mode, and that step checks validity and the fire time again before calling back, so a post that
 * is stale or was re-armed does nothing. A scheduled timer holds itself through selfRetain_ until
 * it is invalidated or a one-shot fires. DelayedCall shares a state holding a generation counter,
 * so cancel() or a new schedule() voids older posts.
 */
#include "platform/base/Timer.h"

#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/WeakBind.h"

namespace base {

namespace {
// As the phone platform does, a non-positive interval becomes a tenth of a millisecond.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

std::shared_ptr<Timer> Timer::scheduled(double interval,
                                        bool repeats,
                                        Callback callback,
                                        RunLoopMode mode) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback), mode);
  // The run loop's hold: the timer keeps itself alive until invalidate() or its one-shot firing
  // releases this reference.
  timer->selfRetain_ = timer;
  timer->arm(Clock::current().monotonic() + timer->interval_);
  return timer;
}

Timer::Timer(double interval, bool repeats, Callback callback, RunLoopMode mode)
    : interval_(interval > 0 ? interval : kMinimumInterval),
      repeats_(repeats),
      mode_(mode),
      callback_(std::move(callback)) {}

Timer::~Timer() {
  if (pending_)
    RunLoop::main().cancelTimed(pending_);
}

void Timer::arm(double deadline) {
  if (pending_)
    RunLoop::main().cancelTimed(pending_);
  fireTime_ = deadline;
  // The post holds the timer weakly, so a destroyed timer's post does nothing; any earlier post is
  // cancelled first so only one stays pending.
  pending_ = RunLoop::main().postAt(deadline, bindWeak(weak_from_this(), &Timer::onDue));
}

void Timer::onDue() {
  pending_ = 0;
  if (!valid_)
    return;
  std::weak_ptr<Timer> weak = weak_from_this();
  const double due = fireTime_;
  // Only this mode-bound step runs the callback, possibly after the deadline; it captures the due
  // time so that a timer re-armed meanwhile ignores it.
  RunLoop::main().postForMode(mode_, [weak, due] {
    auto timer = weak.lock();
    if (!timer || !timer->valid_ || timer->fireTime_ != due)
      return;
    if (timer->repeats_) {
      // Missed ticks are skipped: the next firing is the first multiple still ahead.
      const double now = Clock::current().monotonic();
      double next = due + timer->interval_;
      if (next <= now) {
        // E.g. due 10, interval 2, now 15.5: 12 is already past, floor(5.5 / 2) + 1 = 3, so the
        // next firing is 16.
        next = due + timer->interval_ * (std::floor((now - due) / timer->interval_) + 1);
      }
      // Re-armed before the callback, so a callback that invalidates or moves the timer has the
      // last word.
      timer->arm(next);
      timer->callback_(*timer);
    } else {
      timer->valid_ = false;
      // Keeps the timer alive through its callback even though the run loop's hold is dropped.
      auto keep = std::move(timer->selfRetain_);
      timer->callback_(*timer);
    }
  });
}

void Timer::invalidate() {
  valid_ = false;
  if (pending_) {
    RunLoop::main().cancelTimed(pending_);
    pending_ = 0;
  }
  // Releasing the run loop's hold may free this timer: touch nothing after it.
  auto keep = std::move(selfRetain_);
}

bool Timer::isValid() const {
  return valid_;
}

void Timer::fire() {
  if (!valid_)
    return;
  auto keep = shared_from_this();
  if (!repeats_) {
    valid_ = false;
    if (pending_)
      RunLoop::main().cancelTimed(pending_);
    pending_ = 0;
    auto retained = std::move(selfRetain_);
    callback_(*this);
    return;
  }
  callback_(*this);
}

double Timer::fireTime() const {
  return fireTime_;
}

void Timer::setFireAfter(double seconds) {
  if (!valid_)
    return;
  arm(Clock::current().monotonic() + std::max(seconds, 0.0));
}

struct DelayedCallState {
  RunLoop::TimedId id = 0;
  uint64_t generation = 0;
  bool pending = false;
};

DelayedCall::~DelayedCall() {
  cancel();
}

void DelayedCall::schedule(double delaySeconds, Task task, RunLoopMode mode) {
  cancel();
  if (!state_)
    state_ = std::make_shared<DelayedCallState>();
  // Every schedule() and cancel() moves the generation, so a post from an earlier schedule finds
  // it changed and returns.
  const uint64_t generation = ++state_->generation;
  state_->pending = true;
  std::weak_ptr<DelayedCallState> weak = state_;
  auto run = [weak, generation, task = std::move(task)] {
    auto state = weak.lock();
    if (!state || state->generation != generation || !state->pending)
      return;
    state->pending = false;
    state->id = 0;
    task();
  };
  const double delay = delaySeconds > 0 ? delaySeconds : 0;
  // Two steps, as for Timer: the timed post hands the call to the mode's queue, where the
  // generation is checked again before it runs.
  state_->id = RunLoop::main().postAt(
      Clock::current().monotonic() + delay,
      [mode, run = std::move(run)] { RunLoop::main().postForMode(mode, run); });
}

void DelayedCall::cancel() {
  if (!state_)
    return;
  if (state_->id)
    RunLoop::main().cancelTimed(state_->id);
  state_->id = 0;
  state_->pending = false;
  // A call already handed to a mode queue cannot be withdrawn there; the new generation makes it
  // return without running.
  ++state_->generation;
}

bool DelayedCall::isPending() const {
  return state_ && state_->pending;
}

}  // namespace base
