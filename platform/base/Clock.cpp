/*
 * Keeps the process-wide clock in a shared pointer under clockMutex, and also as an atomic raw
 * pointer so current() can read it without a lock. Every clock that is replaced stays referenced
 * forever. install() swaps both pointers under the lock, then tells the Scheduler and the main
 * RunLoop. SystemClock reads the steady and system clocks. A ManualClock's state sits in a shared
 * struct with its own lock: its monotonic time only moves forward, through the Scheduler, and its
 * wall time is derived from it.
 */
#include "platform/base/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Scheduler.h"

namespace base {

// Monotonic time starts at 1000.0. Wall time is wallAtStart plus the time elapsed past 1000.0,
// plus any offset from setWallTime().
struct ManualClockState {
  mutable CheckedMutex mutex;
  double monotonic GUARDED_BY(mutex) = 1000.0;
  double wallAtStart GUARDED_BY(mutex) = 0;
  double wallOffset GUARDED_BY(mutex) = 0;
};

namespace {

// Guards installedClock() and retiredClocks().
CheckedMutex& clockMutex() {
  static CheckedMutex m;
  return m;
}

// Every clock ever installed stays alive: a background thread may still be reading the one
// that a test just replaced, and clocks are tiny.
std::vector<std::shared_ptr<Clock>>& retiredClocks() {
  // These objects are allocated and never freed, so they stay usable even during static
  // destruction.
  static auto* v = new std::vector<std::shared_ptr<Clock>>();
  return *v;
}

std::shared_ptr<Clock>& installedClock() {
  static auto* c = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *c;
}

std::atomic<Clock*>& currentRaw() {
  // This runs on first use and calls installedClock(), so a current() before any install() sees
  // the default SystemClock.
  static std::atomic<Clock*> raw{installedClock().get()};
  return raw;
}

}  // namespace

Clock& Clock::current() {
  // The acquire load pairs with install()'s release store, so the clock's construction is visible
  // to the reader. The retired list keeps the object alive after it has been replaced.
  return *currentRaw().load(std::memory_order_acquire);
}

std::shared_ptr<Clock> Clock::currentShared() {
  std::lock_guard<CheckedMutex> lock(clockMutex());
  return installedClock();
}

void Clock::install(std::shared_ptr<Clock> clock) {
  {
    std::lock_guard<CheckedMutex> lock(clockMutex());
    if (!clock)
      clock = std::make_shared<SystemClock>();
    // The outgoing clock is kept before it is overwritten, so a raw pointer another thread got
    // from current() never dangles.
    retiredClocks().push_back(installedClock());
    installedClock() = clock;
    // The raw pointer is published only once the shared pointer owns the new clock.
    currentRaw().store(clock.get(), std::memory_order_release);
  }
  // These calls run after the lock is released. If either one reads currentShared(), it would
  // otherwise take clockMutex twice, which CheckedMutex aborts on.
  Scheduler::shared().clockChanged();
  RunLoop::main().clockChanged();
}

uint64_t nextTimedWorkOrder() {
  static std::atomic<uint64_t> next{1};
  // A relaxed fetch_add still hands each caller a distinct, increasing value, starting at 1.
  return next.fetch_add(1, std::memory_order_relaxed);
}

double SystemClock::monotonic() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallTime() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double wallStart) : state_(std::make_shared<ManualClockState>()) {
  state_->wallAtStart = wallStart;
}

double ManualClock::monotonic() const {
  std::lock_guard<CheckedMutex> lock(state_->mutex);
  return state_->monotonic;
}

double ManualClock::wallTime() const {
  std::lock_guard<CheckedMutex> lock(state_->mutex);
  // For example, after advance(5) monotonic is 1005, so wallTime is wallAtStart + 5 + wallOffset.
  return state_->wallAtStart + (state_->monotonic - 1000.0) + state_->wallOffset;
}

void ManualClock::setMonotonic(double t) {
  std::lock_guard<CheckedMutex> lock(state_->mutex);
  // A target at or before the current time is ignored, which keeps monotonic from ever going back.
  if (t > state_->monotonic)
    state_->monotonic = t;
}

void ManualClock::setWallTime(double secondsSince1970) {
  std::lock_guard<CheckedMutex> lock(state_->mutex);
  // The offset is chosen so that wallTime() returns the target at once. With monotonic at 1010 the
  // offset is target − wallAtStart − 10, and later advances add to it.
  state_->wallOffset = secondsSince1970 - (state_->wallAtStart + (state_->monotonic - 1000.0));
}

void ManualClock::advance(double seconds) {
  // Negative values and NaN both fail the test and become 0.
  if (!(seconds >= 0))
    seconds = 0;
  // The target, current time plus seconds, goes to the Scheduler. As the declared friend, it is
  // the one that calls setMonotonic.
  Scheduler::shared().advanceManual(*this, monotonic() + seconds);
}

ScopedManualClock::ScopedManualClock(double wallStart)
    : clock_(std::make_shared<ManualClock>(wallStart)), previous_(Clock::currentShared()) {
  Clock::install(clock_);
}

ScopedManualClock::~ScopedManualClock() {
  Clock::install(previous_);
}

}  // namespace base
