#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Executor.h"

namespace base {

class ManualClock;

// All timed work of every queue goes through here: an item becomes due when the current
// clock's monotonic time reaches its deadline. Work for the main loop (the run loop itself or
// the main dispatch queue) becomes the main loop's own timed work, which the loop runs itself,
// sleeping until its earliest deadline; the rest waits with a watcher thread, which posts each
// item to its executor when due. With a manual clock nothing is due until
// ManualClock::advance() moves time.
class Scheduler {
 public:
  using Id = uint64_t;

  static Scheduler& shared();

  // Schedules `work` on `target` at monotonic time `deadline`. Returns an id for cancel().
  Id schedule(double deadline, std::shared_ptr<Executor> target, Task work);
  Id scheduleAfter(double seconds, std::shared_ptr<Executor> target, Task work);
  // Answers true when the item was still waiting (it will not run).
  bool cancel(Id id);
  bool isPending(Id id) const;
  // How many times scheduling has woken the watcher: only an item that becomes its earliest
  // does, as it sleeps until its earliest deadline and no later.
  uint64_t wakeups() const;
  // Wakes the watcher after the clock was swapped.
  void clockChanged();

  // Used by ManualClock::advance: runs what falls due up to `target`, the main loop's timed
  // work included, in deadline order.
  void advanceManual(ManualClock& clock, double target);

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base
