#pragma once

#include <cstdint>
#include <memory>

namespace base {

class ManualClock;

// The one source of time. Production reads the system clocks; tests install a ManualClock and
// move time with advance(), which also runs every timer, delayed block and background-queue
// timed work that falls due, in deadline order.
class Clock {
 public:
  // Seconds between 1970-01-01 and 2001-01-01, the phone platform's reference date.
  static constexpr double kSince1970To2001 = 978307200.0;

  virtual ~Clock() = default;

  // Seconds on a monotonic scale with an arbitrary origin; never goes back.
  virtual double monotonic() const = 0;
  // Wall time in seconds since 1970-01-01 UTC.
  virtual double wallTime() const = 0;
  double timeIntervalSince2001() const { return wallTime() - kSince1970To2001; }

  virtual ManualClock* asManual() { return nullptr; }

  // The clock every component reads.
  static Clock& current();
  static std::shared_ptr<Clock> currentShared();
  // Installs `clock` for the whole process; null puts the system clock back.
  static void install(std::shared_ptr<Clock> clock);
};

// The order of scheduling shared by every queue of timed work, so that work falling due at
// one deadline runs in the order it was scheduled, whichever queue holds it.
uint64_t nextTimedWorkOrder();

class SystemClock final : public Clock {
 public:
  double monotonic() const override;
  double wallTime() const override;
};

class ManualClock final : public Clock {
 public:
  // 2026-01-01T00:00:00Z unless told otherwise.
  explicit ManualClock(double wallStart = 1767225600.0);

  double monotonic() const override;
  double wallTime() const override;
  ManualClock* asManual() override { return this; }

  // Moves time forward by `seconds`, running everything that falls due in deadline order:
  // main-queue timers and delayed calls run on the calling (main) thread; work due on other
  // queues runs there and is waited for, so its effects are visible when advance returns.
  // Main-queue tasks posted along the way run as well.
  void advance(double seconds);
  // Moves only the wall clock (a user changing the date); timers are unaffected.
  void setWallTime(double secondsSince1970);

 private:
  friend class Scheduler;
  void setMonotonic(double t);

  mutable std::shared_ptr<struct ManualClockState> state_;
};

// Installs a fresh ManualClock for the lifetime of the object and puts the previous clock back.
class ScopedManualClock {
 public:
  explicit ScopedManualClock(double wallStart = 1767225600.0);
  ~ScopedManualClock();
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;

  ManualClock& clock() { return *clock_; }
  ManualClock* operator->() { return clock_.get(); }
  void advance(double seconds) { clock_->advance(seconds); }

 private:
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<Clock> previous_;
};

}  // namespace base
