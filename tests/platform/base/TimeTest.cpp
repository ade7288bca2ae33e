#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Scheduler.h"
#include "platform/base/Timer.h"

namespace base {
namespace {

// Records events from any thread, in the order they happen.
class Trace {
 public:
  void add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST(ManualClockTest, WallAndMonotonicMoveTogether) {
  ScopedManualClock clock(1000000.0);
  const double mono = Clock::current().monotonic();
  EXPECT_DOUBLE_EQ(Clock::current().wallTime(), 1000000.0);
  clock.advance(2.5);
  EXPECT_DOUBLE_EQ(Clock::current().monotonic(), mono + 2.5);
  EXPECT_DOUBLE_EQ(Clock::current().wallTime(), 1000002.5);
  EXPECT_DOUBLE_EQ(Clock::current().timeIntervalSince2001(), 1000002.5 - 978307200.0);
  // Setting the date moves only the wall clock.
  clock->setWallTime(5.0);
  EXPECT_DOUBLE_EQ(Clock::current().wallTime(), 5.0);
  EXPECT_DOUBLE_EQ(Clock::current().monotonic(), mono + 2.5);
}

TEST(ManualClockTest, ScopeRestoresPreviousClock) {
  Clock* before = &Clock::current();
  {
    ScopedManualClock clock;
    EXPECT_NE(&Clock::current(), before);
    EXPECT_NE(Clock::current().asManual(), nullptr);
  }
  EXPECT_EQ(&Clock::current(), before);
}

TEST(ManualClockTest, RunsMainAndBackgroundWorkInDeadlineOrder) {
  ScopedManualClock clock;
  Trace trace;
  auto serial = DispatchQueue::makeSerial("test.serial");
  auto oneShot = Timer::scheduled(3.0, false, [&](Timer&) { trace.add("timer@3"); });
  DelayedCall delayed;
  delayed.schedule(1.0, [&] { trace.add("delayed@1"); });
  serial->after(2.0, [&] {
    trace.add("serial@2");
    // Background work that posts back to the main queue lands before later timers.
    DispatchQueue::main()->async([&] { trace.add("main-from-serial@2"); });
  });
  DispatchQueue::main()->after(4.0, [&] { trace.add("main-after@4"); });
  DispatchQueue::global()->after(5.0, [&] { trace.add("global@5"); });

  clock.advance(2.9);
  EXPECT_EQ(trace.events(),
            (std::vector<std::string>{"delayed@1", "serial@2", "main-from-serial@2"}));
  clock.advance(10);
  EXPECT_EQ(trace.events(), (std::vector<std::string>{"delayed@1", "serial@2", "main-from-serial@2",
                                                      "timer@3", "main-after@4", "global@5"}));
  EXPECT_FALSE(oneShot->isValid());
}

TEST(ManualClockTest, WorkSeesItsOwnDeadlineAsNow) {
  ScopedManualClock clock;
  const double start = Clock::current().monotonic();
  std::vector<double> seen;
  auto timer = Timer::scheduled(
      1.5, true, [&](Timer&) { seen.push_back(Clock::current().monotonic() - start); });
  clock.advance(5);
  EXPECT_EQ(seen, (std::vector<double>{1.5, 3.0, 4.5}));
  timer->invalidate();
}

TEST(TimerTest, RepeatingTimerFiresUntilInvalidated) {
  ScopedManualClock clock;
  int fired = 0;
  std::weak_ptr<Timer> weak;
  {
    auto timer = Timer::scheduled(0.1, true, [&](Timer& t) {
      if (++fired == 5)
        t.invalidate();
    });
    weak = timer;
  }
  // The run loop keeps a valid timer alive though nobody else holds it.
  EXPECT_FALSE(weak.expired());
  clock.advance(2.0);
  EXPECT_EQ(fired, 5);
  EXPECT_TRUE(weak.expired());
}

TEST(TimerTest, FireAndRescheduleAndNonPositiveInterval) {
  ScopedManualClock clock;
  int fired = 0;
  auto timer = Timer::scheduled(10, false, [&](Timer&) { ++fired; });
  timer->setFireAfter(1);
  clock.advance(1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->isValid());

  auto repeating = Timer::scheduled(10, true, [&](Timer&) { ++fired; });
  repeating->fire();  // a manual fire leaves a repeating timer's schedule alone
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(repeating->isValid());
  repeating->invalidate();
  clock.advance(20);
  EXPECT_EQ(fired, 2);

  auto tiny = Timer::scheduled(0, false, [&](Timer&) { ++fired; });
  EXPECT_GT(tiny->interval(), 0);
  clock.advance(0.001);
  EXPECT_EQ(fired, 3);
}

TEST(TimerTest, DefaultModeTimerWaitsForTrackingToEnd) {
  ScopedManualClock clock;
  std::vector<std::string> fired;
  auto defaultTimer = Timer::scheduled(1, false, [&](Timer&) { fired.push_back("default"); });
  auto commonTimer = Timer::scheduled(
      1, false, [&](Timer&) { fired.push_back("common"); }, RunLoopMode::Common);
  RunLoop::main().setMode(RunLoopMode::Tracking);
  clock.advance(2);
  EXPECT_EQ(fired, (std::vector<std::string>{"common"}));
  RunLoop::main().setMode(RunLoopMode::Default);
  EXPECT_EQ(fired, (std::vector<std::string>{"common", "default"}));
}

TEST(DelayedCallTest, RescheduleReplacesAndCancelStops) {
  ScopedManualClock clock;
  int runs = 0;
  DelayedCall call;
  call.schedule(3, [&] { ++runs; });
  clock.advance(2);
  call.schedule(3, [&] { ++runs; });  // restarted: now due at 5
  clock.advance(2);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(call.isPending());
  clock.advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(call.isPending());

  call.schedule(1, [&] { ++runs; });
  call.cancel();
  clock.advance(5);
  EXPECT_EQ(runs, 1);
}

TEST(DelayedCallTest, DestroyingTheOwnerCancels) {
  ScopedManualClock clock;
  int runs = 0;
  {
    DelayedCall call;
    call.schedule(1, [&] { ++runs; });
  }
  clock.advance(2);
  EXPECT_EQ(runs, 0);
}

// Each case has a scheduler of its own, so that timed work elsewhere in the process does not
// count, and a manual clock that never moves, so that nothing falls due while it is counted.
TEST(SchedulerTest, WakesItsWatcherOnlyForANewEarliestDeadline) {
  struct Case {
    const char* name;
    std::vector<double> deadlines;
    uint64_t wakeups;
  };
  const Case cases[] = {
      {"each later than the first", {10, 20, 30}, 1},
      {"each earlier than the one before", {30, 20, 10}, 3},
      {"the same deadline twice", {10, 10}, 1},
      {"earlier and later mixed", {20, 30, 10, 15, 5}, 3},
  };
  ScopedManualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scheduler scheduler;
    const double now = Clock::current().monotonic();
    for (double deadline : c.deadlines)
      scheduler.schedule(now + deadline, RunLoop::mainShared(), [] {});
    EXPECT_EQ(scheduler.wakeups(), c.wakeups);
  }
}

TEST(SchedulerTest, WhatIsLeftAfterTheEarliestDecidesTheNextWakeup) {
  ScopedManualClock clock;
  Scheduler scheduler;
  const double now = Clock::current().monotonic();
  auto nothing = [] {};
  const Scheduler::Id first = scheduler.schedule(now + 10, RunLoop::mainShared(), nothing);
  scheduler.schedule(now + 30, RunLoop::mainShared(), nothing);
  ASSERT_TRUE(scheduler.cancel(first));
  // Earlier than what is left, though later than the one cancelled.
  scheduler.schedule(now + 20, RunLoop::mainShared(), nothing);
  scheduler.schedule(now + 25, RunLoop::mainShared(), nothing);
  EXPECT_EQ(scheduler.wakeups(), 2u);
}

// On the system clock the watcher thread sleeps towards the earliest deadline: work that falls
// due sooner than that must wake it, whether it sleeps towards later work or, having run all it
// had, towards nothing.
TEST(SchedulerTest, SystemClockWorkIsNotLeftWaitingBehindWhatTheWatcherSleepsTowards) {
  struct Case {
    const char* name;
    bool idleFirst;  // the watcher has run all it had before the work comes
  };
  const Case cases[] = {{"behind work an hour away", false}, {"after running all it had", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scheduler scheduler;
    std::atomic<int> ran{0};
    auto count = [&ran] { ++ran; };
    int before = 0;
    if (c.idleFirst) {
      scheduler.scheduleAfter(0, RunLoop::mainShared(), count);
      ASSERT_TRUE(RunLoop::main().runUntil([&] { return ran == 1; }));
      before = 1;
    }
    scheduler.scheduleAfter(3600, RunLoop::mainShared(), count);
    scheduler.scheduleAfter(0.001, RunLoop::mainShared(), count);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran == before + 1; }));
  }
}

// The shared scheduler leaves the main loop's timed work to the main loop, which sleeps until
// its earliest deadline: nothing needs waking when the main thread schedules (the loop is
// running that very code), and another thread wakes it only with a new earliest deadline. The
// deadlines lie before anything else the process may have pending, so each case decides alone.
TEST(SchedulerTest, TheMainLoopIsWokenOnlyByAnotherThreadWithANewEarliestDeadline) {
  struct Case {
    const char* name;
    bool fromAnotherThread;
    std::vector<double> deadlines;  // before now, so that nothing else pending is earlier
    uint64_t wakeups;
    bool mainQueue = false;  // the main dispatch queue's work rather than the run loop's
  };
  const Case cases[] = {
      {"main thread, each earlier than the one before", false, {-10, -20, -30}, 0},
      {"main thread, each later than the first", false, {-30, -20, -10}, 0},
      {"another thread, each earlier than the one before", true, {-10, -20, -30}, 3},
      {"another thread, each later than the first", true, {-30, -20, -10}, 1},
      {"another thread, earlier and later mixed", true, {-20, -10, -30, -25, -40}, 3},
      {"main dispatch queue, main thread", false, {-10, -20, -30}, 0, true},
      {"main dispatch queue, another thread", true, {-10, -20, -30}, 3, true},
  };
  ScopedManualClock clock;
  Scheduler& scheduler = Scheduler::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double base = Clock::current().monotonic() - 1e6;
    std::vector<Scheduler::Id> ids;
    const uint64_t before = scheduler.wakeups();
    const std::shared_ptr<Executor> target =
        c.mainQueue ? std::shared_ptr<Executor>(DispatchQueue::main()) : RunLoop::mainShared();
    auto scheduleAll = [&] {
      for (double deadline : c.deadlines)
        ids.push_back(scheduler.schedule(base + deadline, target,
                                         [] { ADD_FAILURE() << "cancelled work ran"; }));
    };
    if (c.fromAnotherThread)
      std::thread(scheduleAll).join();
    else
      scheduleAll();
    EXPECT_EQ(scheduler.wakeups() - before, c.wakeups);
    for (Scheduler::Id id : ids)
      EXPECT_TRUE(scheduler.cancel(id));
  }
}

// The main loop sleeps towards its own earliest deadline (an hour away here); work for it that
// another thread schedules sooner must end that sleep. If it did not, the hour-long sleep would
// end only at the guard's stop, twenty seconds on.
TEST(RunLoopTest, MainLoopWorkScheduledFromAnotherThreadEndsTheLoopsSleep) {
  Scheduler& scheduler = Scheduler::shared();
  std::atomic<bool> stoppedByWork{false};
  std::atomic<bool> stoppedByGuard{false};
  const Scheduler::Id far = scheduler.scheduleAfter(3600, RunLoop::mainShared(), [] {});
  // Scheduled from the watcher's thread once the loop has (most likely) gone to sleep.
  scheduler.scheduleAfter(0.05, DispatchQueue::global(), [&] {
    Scheduler::shared().scheduleAfter(0, RunLoop::mainShared(), [&] {
      stoppedByWork = true;
      RunLoop::main().stop();
    });
  });
  const Scheduler::Id guard = scheduler.scheduleAfter(20, DispatchQueue::global(), [&] {
    stoppedByGuard = true;
    RunLoop::main().stop();
  });
  RunLoop::main().run();
  scheduler.cancel(far);
  scheduler.cancel(guard);
  EXPECT_TRUE(stoppedByWork.load());
  EXPECT_FALSE(stoppedByGuard.load());
}

TEST(RunLoopTest, RunForAdvancesTheManualClockAndRunUntilWaitsForThreads) {
  ScopedManualClock clock;
  int fired = 0;
  auto timer = Timer::scheduled(1, false, [&](Timer&) { ++fired; });
  RunLoop::main().runFor(1);
  EXPECT_EQ(fired, 1);

  std::atomic<bool> done{false};
  DispatchQueue::global()->async([&] { DispatchQueue::main()->async([&] { done = true; }); });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10));
  EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.01));
}

TEST(RunLoopTest, SystemClockTimersFireInRealTime) {
  // The one test on the real clock: it checks the watcher thread, with a tiny interval.
  int fired = 0;
  auto timer = Timer::scheduled(0.001, false, [&](Timer&) { ++fired; });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired == 1; }, 10));
}

}  // namespace
}  // namespace base
