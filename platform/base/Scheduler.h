#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Executor.h"

namespace base {

class ManualClock;

// All timed work of every queue goes through here: an item becomes due when the current
// clock's monotonic time reaches its deadline, and is then posted to its executor. With the
// system clock a background thread watches deadlines, but the shared scheduler leaves the main
// loop's work to the main loop, which sleeps until its earliest deadline and runs it there;
// with a manual clock nothing is due until ManualClock::advance() moves time.
class Scheduler {
 public:
  using Id = uint64_t;
  enum class MainLoopWork { PostedByTheWatcher, RunByTheMainLoop };

  static Scheduler& shared();

  // Schedules `work` on `target` at monotonic time `deadline`. Returns an id for cancel().
  Id schedule(double deadline, std::shared_ptr<Executor> target, Task work);
  Id scheduleAfter(double seconds, std::shared_ptr<Executor> target, Task work);
  // Answers true when the item was still waiting (it will not run).
  bool cancel(Id id);
  bool isPending(Id id) const;
  // How many times scheduling has woken a sleeper, the watcher or the main loop: only an item
  // that becomes the earliest of what that sleeper waits for does, as each sleeps until its
  // earliest deadline and no later, and the main loop is not woken by its own thread.
  uint64_t wakeups() const;
  // Wakes the watcher after the clock was swapped.
  void clockChanged();

  // Used by ManualClock::advance.
  void advanceManual(ManualClock& clock, double target);

  // Used by the main loop: the earliest deadline of its work (infinity for none), and running,
  // on the main thread and the system clock, the work due now. Answers how many ran.
  double nextMainLoopDeadline() const;
  int runDueMainLoopWork();

  // A scheduler of one's own (tests) leaves every item, the main loop's too, to its watcher.
  explicit Scheduler(MainLoopWork mainLoopWork = MainLoopWork::PostedByTheWatcher);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base
