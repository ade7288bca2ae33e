#pragma once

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
  // Runs posted tasks until `predicate` holds or `timeoutSeconds` of real time pass; for
  // waiting on real background threads. Timers move only with the clock. Answers predicate().
  bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 10.0);
  // Runs until stop() (the host's loop).
  void run();
  void stop();

  RunLoopMode currentMode() const;
  // Enters or leaves tracking; work deferred for the mode runs when the mode allows it.
  void setMode(RunLoopMode mode);
  // Runs `task` now if the loop is in a mode `mode` covers, else when it is.
  void postForMode(RunLoopMode mode, Task task);

  // The scheduler calls this when another thread gave the loop an earlier deadline than the
  // one it may be sleeping towards.
  void wakeForTimers();

  RunLoop();
  ~RunLoop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base
