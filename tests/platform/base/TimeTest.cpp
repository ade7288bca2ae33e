#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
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
// The work is a background queue's: the main loop's is the main loop's own.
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
      scheduler.schedule(now + deadline, DispatchQueue::global(), [] {});
    EXPECT_EQ(scheduler.wakeups(), c.wakeups);
  }
}

TEST(SchedulerTest, WhatIsLeftAfterTheEarliestDecidesTheNextWakeup) {
  ScopedManualClock clock;
  Scheduler scheduler;
  const double now = Clock::current().monotonic();
  auto nothing = [] {};
  const auto queue = DispatchQueue::global();
  const Scheduler::Id first = scheduler.schedule(now + 10, queue, nothing);
  scheduler.schedule(now + 30, queue, nothing);
  ASSERT_TRUE(scheduler.cancel(first));
  // Earlier than what is left, though later than the one cancelled.
  scheduler.schedule(now + 20, queue, nothing);
  scheduler.schedule(now + 25, queue, nothing);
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
    const auto queue = DispatchQueue::global();
    int before = 0;
    if (c.idleFirst) {
      scheduler.scheduleAfter(0, queue, count);
      ASSERT_TRUE(RunLoop::main().runUntil([&] { return ran == 1; }));
      before = 1;
    }
    const Scheduler::Id far = scheduler.scheduleAfter(3600, queue, count);
    scheduler.scheduleAfter(0.001, queue, count);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran == before + 1; }));
    EXPECT_TRUE(scheduler.cancel(far));
  }
}

// The main loop keeps its own timed work and sleeps until its earliest deadline: nothing needs
// waking when the main thread schedules (the loop is running that very code), and another
// thread wakes it only with a new earliest deadline, whether it schedules on the loop itself or
// through the scheduler for the main dispatch queue. The deadlines lie before anything else the
// process may have pending, so each case decides alone.
TEST(RunLoopTest, TimedWorkWakesTheLoopOnlyFromAnotherThreadWithANewEarliestDeadline) {
  struct Case {
    const char* name;
    bool fromAnotherThread;
    std::vector<double> deadlines;  // before now, so that nothing else pending is earlier
    uint64_t wakeups;
    bool throughScheduler = false;  // the main dispatch queue's work, handed over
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
  RunLoop& loop = RunLoop::main();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double base = Clock::current().monotonic() - 1e6;
    std::vector<std::function<bool()>> cancels;
    const uint64_t before = loop.timedWakeups();
    auto scheduleAll = [&] {
      auto fail = [] { ADD_FAILURE() << "cancelled work ran"; };
      for (double deadline : c.deadlines) {
        if (c.throughScheduler) {
          const Scheduler::Id id =
              Scheduler::shared().schedule(base + deadline, DispatchQueue::main(), fail);
          cancels.push_back([id] { return Scheduler::shared().cancel(id); });
        } else {
          const RunLoop::TimedId id = loop.postAt(base + deadline, fail);
          cancels.push_back([&loop, id] { return loop.cancelTimed(id); });
        }
      }
    };
    if (c.fromAnotherThread)
      std::thread(scheduleAll).join();
    else
      scheduleAll();
    EXPECT_EQ(loop.timedWakeups() - before, c.wakeups);
    for (const auto& cancel : cancels)
      EXPECT_TRUE(cancel());
  }
}

// A host that sleeps in the window system's wait rather than in the loop is woken through the
// hook, for what would end the loop's own sleep and nothing else.
TEST(RunLoopTest, WhatWouldEndTheLoopsSleepCallsTheWakeHook) {
  struct Case {
    const char* name;
    bool earlierFirst;  // timed work sooner than the case's is already waiting
    bool fromAnotherThread;
    bool timed;
    int calls;
  };
  const Case cases[] = {
      {"a task from another thread", false, true, false, 1},
      {"a task from the main thread", false, false, false, 0},
      {"the earliest timed work from another thread", false, true, true, 1},
      {"timed work from the main thread", false, false, true, 0},
      {"timed work behind the earliest from another thread", true, true, true, 0},
  };
  ScopedManualClock clock;
  RunLoop& loop = RunLoop::main();
  std::atomic<int> calls{0};
  loop.setWakeHook([&calls] { ++calls; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double base = Clock::current().monotonic() - 1e6;
    std::vector<RunLoop::TimedId> timed;
    if (c.earlierFirst)
      timed.push_back(loop.postAt(base - 1, [] {}));
    const int before = calls;
    auto give = [&] {
      if (c.timed)
        timed.push_back(loop.postAt(base, [] {}));
      else
        loop.post([] {});
    };
    if (c.fromAnotherThread)
      std::thread(give).join();
    else
      give();
    EXPECT_EQ(calls - before, c.calls);
    loop.runPending();
    for (RunLoop::TimedId id : timed)
      EXPECT_TRUE(loop.cancelTimed(id));
  }
  loop.setWakeHook(nullptr);
  std::thread([&loop] { loop.post([] {}); }).join();
  loop.runPending();
  EXPECT_EQ(calls, 2) << "a hook taken away is not called";
}

// Under the manual clock the loop's timed work runs as time reaches it, in deadline order and
// ties in the order scheduled, whichever queue holds the other half of a tie; work scheduled
// while time moves runs in the same advance when due by its end.
TEST(RunLoopTest, TimedWorkRunsInDeadlineOrderAsTheManualClockMoves) {
  ScopedManualClock clock;
  RunLoop& loop = RunLoop::main();
  Trace trace;
  const double now = Clock::current().monotonic();
  loop.postAt(now + 3, [&] { trace.add("c@3"); });
  loop.postAt(now + 1, [&] {
    trace.add("a@1");
    loop.postAt(now + 2, [&] { trace.add("b@2, from a"); });
    loop.postAt(now + 0.5, [&] { trace.add("past, from a"); });
  });
  const RunLoop::TimedId cancelled = loop.postAt(now + 2, [&] { trace.add("cancelled"); });
  loop.postAt(now + 3, [&] { trace.add("d@3"); });
  DispatchQueue::global()->after(3, [&] { trace.add("global@3"); });
  loop.postAt(now + 3, [&] { trace.add("e@3"); });
  const RunLoop::TimedId last = loop.postAt(now + 4, [&] { trace.add("f@4"); });

  EXPECT_TRUE(loop.cancelTimed(cancelled));
  EXPECT_FALSE(loop.cancelTimed(cancelled));
  EXPECT_FALSE(loop.isTimedPending(cancelled));
  clock.advance(2.5);
  EXPECT_EQ(trace.events(), (std::vector<std::string>{"a@1", "past, from a", "b@2, from a"}));
  clock.advance(1);
  EXPECT_EQ(trace.events(), (std::vector<std::string>{"a@1", "past, from a", "b@2, from a", "c@3",
                                                      "d@3", "global@3", "e@3"}));
  EXPECT_TRUE(loop.isTimedPending(last));
  clock.advance(1);
  EXPECT_EQ(trace.events().back(), "f@4");
  EXPECT_FALSE(loop.isTimedPending(last));
}

TEST(RunLoopTest, KnowsItsNextDeadline) {
  RunLoop loop;
  EXPECT_EQ(loop.nextDeadline(), std::numeric_limits<double>::infinity());
  const RunLoop::TimedId later = loop.postAt(5, [] {});
  EXPECT_EQ(loop.nextDeadline(), 5);
  const RunLoop::TimedId sooner = loop.postAt(3, [] {});
  EXPECT_EQ(loop.nextDeadline(), 3);
  EXPECT_TRUE(loop.cancelTimed(sooner));
  EXPECT_EQ(loop.nextDeadline(), 5);
  EXPECT_TRUE(loop.cancelTimed(later));
  EXPECT_EQ(loop.nextDeadline(), std::numeric_limits<double>::infinity());
}

// The loop sleeps towards no deadline at all here: a task another thread posts must end that
// sleep. If it did not, the sleep would end only at the guard's stop, twenty seconds on.
TEST(RunLoopTest, ATaskFromAnotherThreadEndsTheLoopsSleep) {
  std::atomic<bool> stoppedByWork{false};
  std::atomic<bool> stoppedByGuard{false};
  // Posted from a queue's thread once the loop has (most likely) gone to sleep.
  [[maybe_unused]] WorkHandle work = DispatchQueue::global()->after(0.05, [&] {
    RunLoop::main().post([&] {
      if (!stoppedByGuard)
        stoppedByWork = true;
      RunLoop::main().stop();
    });
  });
  WorkHandle guard = DispatchQueue::global()->after(20, [&] {
    stoppedByGuard = true;
    RunLoop::main().stop();
  });
  RunLoop::main().run();
  guard.cancel();
  EXPECT_TRUE(stoppedByWork.load());
  EXPECT_FALSE(stoppedByGuard.load());
}

// A stop ends the run under way and no more: a wait after it, in the same process, sleeps until
// woken as any wait does rather than looking at its predicate over and over. Counted in looks:
// a tenth of a second of waiting for what never comes looks a few times (the stop's own wake,
// the bound), where a wait that found a stop left over would look thousands of times.
TEST(RunLoopTest, AStopEndsOnlyTheRunUnderWayAndLaterWaitsSleep) {
  struct Case {
    const char* name;
    std::function<void()> stop;
  };
  const Case cases[] = {
      {"stopped with no run under way", [] { RunLoop::main().stop(); }},
      {"a run ended by a stop",
       [] {
         RunLoop::main().post([] { RunLoop::main().stop(); });
         RunLoop::main().run();
       }},
      {"the inner of two runs ended by a stop, then the outer",
       [] {
         RunLoop::main().post([] {
           RunLoop::main().post([] { RunLoop::main().stop(); });
           RunLoop::main().run();
           RunLoop::main().stop();
         });
         RunLoop::main().run();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.stop();
    for (const RunLoop::Looks looks :
         {RunLoop::Looks::WhenWoken, RunLoop::Looks::AlsoUnannounced}) {
      int looked = 0;
      EXPECT_FALSE(RunLoop::main().runUntil([&] { return ++looked < 0; }, 0.1, looks));
      // Woken by the stop, the unannounced looks' doubling sleeps (a millisecond up to 50) and
      // the bound: some twenty looks at most, leaving room for a wake from another thread.
      EXPECT_LE(looked, 40);
    }
  }
}

// Runs the main loop until `predicate` holds, looking at it only when woken: answers whether it
// held before the wait ran into its bound of 20 s, which what it waits for needs a tiny part of.
bool heldBeforeTheBound(const std::function<bool()>& predicate) {
  constexpr double kBound = 20.0;
  const auto start = std::chrono::steady_clock::now();
  const bool held = RunLoop::main().runUntil(predicate, kBound, RunLoop::Looks::WhenWoken);
  return held && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(kBound);
}

// Two threads post while the loop takes its wakeups with a pause between draining its
// descriptor and opening it to the next write, where a post is most likely to land: every post
// still wakes the loop. The other way round, a post landing there would be drained away while
// a write still counted as pending, and the loop would sleep through every post after it.
TEST(RunLoopTest, APostWhileTheLoopTakesItsWakeupIsNotLost) {
  RunLoop& loop = RunLoop::main();
  loop.setBetweenDrainAndRearmForTesting([] {
    for (int i = 0; i < 100; ++i)
      std::this_thread::yield();
  });
  constexpr int kPostsEach = 4000;
  std::atomic<int> ran{0};
  auto poster = [&] {
    for (int i = 0; i < kPostsEach; ++i) {
      loop.post([&] { ++ran; });
      // A few microseconds apart, so that posts also land while the loop sleeps.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
      while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    }
  };
  std::thread first(poster), second(poster);
  const bool all = heldBeforeTheBound([&] { return ran == 2 * kPostsEach; });
  first.join();
  second.join();
  loop.setBetweenDrainAndRearmForTesting(nullptr);
  EXPECT_TRUE(all) << "the loop slept through posts until the bound (" << ran << " of "
                   << 2 * kPostsEach << " ran)";
  loop.runPending();
}

// Asked to look only when woken, runUntil() is woken by what another thread changes for its
// predicate, through wake() or by being a queue's task: nothing else would end its sleep
// before the bound.
TEST(RunLoopTest, RunUntilIsWokenWhenAnotherThreadMayHaveChangedWhatItWaitsFor) {
  struct Case {
    const char* name;
    std::function<void(std::atomic<bool>&)> change;
  };
  const Case cases[] = {{"a thread of its own that calls wake()",
                         [](std::atomic<bool>& done) {
                           std::thread([&done] {
                             done = true;
                             RunLoop::main().wake();
                           }).detach();
                         }},
                        {"a queue's task", [](std::atomic<bool>& done) {
                           DispatchQueue::global()->async([&done] { done = true; });
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> done{false};
    c.change(done);
    EXPECT_TRUE(heldBeforeTheBound([&] { return done.load(); }));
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
