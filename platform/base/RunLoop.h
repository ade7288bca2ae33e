#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Executor.h"

namespace base {

// Run-loop modes. Timers added in Common run in both Default and Tracking; the loop is in
// Tracking while a scroll view is being dragged, so Default-only timers wait for the drag.
enum class RunLoopMode { Default, Tracking, Common };

// The main run loop: every screen, notification and main-queue callback runs here, on the
// thread bound as main (the process's initial thread, unless bindToCurrentThread() moves it).
class RunLoop final : public Executor {
 public:
  static RunLoop& main();
  static std::shared_ptr<RunLoop> mainShared();
  static bool isMainThread();

  // Makes the calling thread the main thread (tests and the host call this first).
  void bindToCurrentThread();

  // Executor: FIFO, from any thread.
  void post(Task task) override;
  bool runsOnCurrentThread() const override;
  bool isMain() const override { return true; }

  // Runs the tasks posted so far (and the ones they post), and the timed work now due, until
  // none are left. Main thread. Answers how many ran.
  int runPending();
  // Runs the loop for `seconds`: with the system clock, real time; with a manual clock this
  // advances the clock by `seconds`.
  void runFor(double seconds);
  // How runUntil() comes to look at its predicate again. WhenWoken: only when woken, by a post,
  // timed work, stop(), wake(), a write to wakeDescriptor() (a signal's handler), or a task run
  // on the thread pool (where queues' tasks run) ending; a thread of one's own that changes what
  // the predicate reads calls wake() after. AlsoUnannounced: besides, now and then (within 50
  // ms), for state that another thread changes without telling (a flag set in the middle of a
  // task).
  enum class Looks { WhenWoken, AlsoUnannounced };
  // Runs posted tasks until `predicate` holds or `timeoutSeconds` of real time pass; for
  // waiting on real background threads. Timers move only with the clock. Answers predicate().
  bool runUntil(const std::function<bool()>& predicate,
                double timeoutSeconds = 10.0,
                Looks looks = Looks::AlsoUnannounced);
  // Runs until stop().
  void run();
  // Ends the run() under way (the innermost, when one runs inside another's task) and wakes the
  // loop. It ends only that run: with none under way it just wakes the loop, and nothing of it
  // is left for a later run(), runUntil() or runFor(), which sleep as usual.
  void stop();

  RunLoopMode currentMode() const;
  // Enters or leaves tracking; work deferred for the mode runs when the mode allows it.
  void setMode(RunLoopMode mode);
  // Runs `task` now if the loop is in a mode `mode` covers, else when it is.
  void postForMode(RunLoopMode mode, Task task);

  // --- timed work
  // The loop's own timed work: `task` runs on the loop once the clock's monotonic time reaches
  // `deadline` (with a manual clock, when ManualClock::advance moves time there), in deadline
  // order, ties in the order scheduled. From any thread: another thread wakes a sleeping loop
  // only with a new earliest deadline, as the loop sleeps until its earliest and no later.
  using TimedId = uint64_t;  // never 0
  TimedId postAt(double deadline, Task task);
  // Answers true when the work was still waiting (it will not run).
  bool cancelTimed(TimedId id);
  bool isTimedPending(TimedId id) const;
  // The earliest deadline of the timed work; infinity for none.
  double nextDeadline() const;
  // How many times timed work scheduled from another thread has woken the loop.
  uint64_t timedWakeups() const;

  // Used by ManualClock::advance, which moves time to each deadline in turn: the earliest timed
  // work's deadline and order of scheduling (false for none), and taking it out to run it.
  bool earliestTimed(double& deadline, uint64_t& order) const;
  Task takeEarliestTimed();

  // Called on the waking thread whenever another thread gives the loop something to do (a
  // task, an earlier deadline, stop()) or the clock is swapped: a host that sleeps elsewhere
  // (in the window system's event wait) wakes itself with it. Null for none. Main thread.
  void setWakeHook(std::function<void()> hook);
  // The clock was swapped: deadlines are to be read again.
  void clockChanged();

  // Readable while the loop has been woken and has not taken the wakeup yet: a host that sleeps
  // elsewhere polls it beside its own and calls takeWakeup() once it is readable, after which it
  // runs the loop's pending work. Writing 8 bytes to it (an eventfd) wakes the loop too, and is
  // safe in a signal handler.
  int wakeDescriptor() const;
  void takeWakeup();
  // Wakes the loop, from any thread, without giving it work: what a runUntil() predicate or a
  // host's loop looks at may have changed.
  void wake();
  // Work ran on another thread: a runUntil() that sleeps looks at its predicate again.
  void ranElsewhere();
  // For tests: runs inside takeWakeup(), between draining the descriptor and opening it to the
  // next write. Null for none. Before the loop sleeps, not while.
  void setBetweenDrainAndRearmForTesting(std::function<void()> pause);

  RunLoop();
  ~RunLoop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base
