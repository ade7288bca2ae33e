/*
 * Tests the rules that the threading helpers promise. bindWeak and postWeak turn a callable into
 * one that runs only while its object still lives, and SequenceChecker binds to one thread until
 * it is detached. When CASTNOVA_DCHECKS is defined, death tests check that the main-thread,
 * sequence, queue and lock-held checks pass where they should and abort the process elsewhere.
 * Semaphores hand control between threads, so each case reaches its check in a fixed order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/QueueCheck.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

namespace base {
namespace {

// An object that callbacks are bound to; it records what reached it.
class Recorder {
 public:
  void note(std::string text) { seen.push_back(std::move(text)); }
  void noteSum(int a, int b) { seen.push_back(std::to_string(a + b)); }
  std::vector<std::string> seen;
};

TEST(WeakBindTest, RunsWhileTheObjectLivesAndIsDroppedOnceItIsGone) {
  auto recorder = std::make_shared<Recorder>();
  // The bound callable takes only the arguments after the object reference, and its callee gets
  // the live object as a Recorder&.
  auto callback = bindWeak(recorder, [](Recorder& r, const std::string& text) { r.note(text); });
  callback(std::string("first"));
  EXPECT_EQ(recorder->seen, std::vector<std::string>{"first"});

  std::weak_ptr<Recorder> gone = recorder;
  recorder.reset();
  ASSERT_TRUE(gone.expired());
  callback(std::string("after"));  // nothing to run on: must neither crash nor revive it
  EXPECT_TRUE(gone.expired());
}

TEST(WeakBindTest, TakesMemberFunctionsAndForwardsArguments) {
  auto recorder = std::make_shared<Recorder>();
  // A weak_ptr is accepted as well as a shared_ptr, and so is a member function pointer;
  // noteSum(2, 3) records "5".
  auto sum = bindWeak(std::weak_ptr<Recorder>(recorder), &Recorder::noteSum);
  sum(2, 3);
  auto note = bindWeak(recorder, &Recorder::note);
  note(std::string("moved"));
  // A move-only argument reaches the callable as it was passed.
  auto take = bindWeak(
      recorder, [](Recorder& r, std::unique_ptr<int> value) { r.note(std::to_string(*value)); });
  take(std::make_unique<int>(7));
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"5", "moved", "7"}));
}

TEST(WeakBindTest, KeepsTheObjectAliveForTheLengthOfTheCall) {
  auto recorder = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> weak = recorder;
  // recorder is captured by reference so that the call itself can drop the last outside owner.
  // weak stays unexpired inside the call, so bindWeak holds a strong reference until the callee
  // returns, and only then does weak expire.
  auto callback = bindWeak(recorder, [&recorder, weak](Recorder& r) {
    recorder.reset();  // the last outside owner lets go during the call
    EXPECT_FALSE(weak.expired());
    r.note("still here");
  });
  callback();
  EXPECT_TRUE(weak.expired());
}

TEST(WeakBindTest, DoesNotKeepTheObjectAlive) {
  auto recorder = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> weak = recorder;
  // Storing the bound callable does not count as an owner: one reset of the only shared_ptr
  // expires it.
  auto callback = bindWeak(recorder, &Recorder::note);
  recorder.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(WeakBindTest, PostedCallRunsOnTheExecutorOnlyIfTheObjectStillExists) {
  auto queue = DispatchQueue::makeSerial("test.weak-bind");
  auto kept = std::make_shared<Recorder>();
  auto dropped = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> droppedWeak = dropped;

  // Hold the queue until both calls are posted and one object is gone.
  Semaphore release(0);
  // This first task blocks the serial queue until the semaphore is signalled. Both postWeak tasks
  // are therefore queued, and dropped is released, before either runs. Without it the second task
  // could run while dropped still lived.
  queue->async([&] { release.wait(); });
  postWeak(*queue, kept, [queue](Recorder& r) {
    r.note(queue->runsOnCurrentThread() ? "on queue" : "elsewhere");
  });
  postWeak(*queue, droppedWeak, [](Recorder& r) { r.note("should not run"); });
  dropped.reset();
  release.signal();
  // An empty sync on the serial queue returns only after every earlier task has run.
  queue->sync([] {});

  EXPECT_EQ(kept->seen, std::vector<std::string>{"on queue"});
  EXPECT_TRUE(droppedWeak.expired());
}

TEST(WeakBindTest, PostsToTheMainRunLoop) {
  auto recorder = std::make_shared<Recorder>();
  postWeak(RunLoop::main(), recorder, [](Recorder& r) { r.note("main"); });
  // runUntil answers whether the predicate held within the bound, so the assert stops the case if
  // the posted work never ran.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder->seen.empty(); }, 10.0));
  EXPECT_EQ(recorder->seen, std::vector<std::string>{"main"});
}

TEST(SequenceCheckerTest, BindsToTheFirstThreadAndMovesOnlyAfterDetach) {
  SequenceChecker checker;
  EXPECT_TRUE(checker.calledOnValidSequence());
  bool otherThreadValid = true;
  // The join comes before otherThreadValid is read. The checker is already bound to the test
  // thread, so the other thread gets false.
  std::thread([&] { otherThreadValid = checker.calledOnValidSequence(); }).join();
  EXPECT_FALSE(otherThreadValid);

  // After detach, the next thread to check becomes the bound one, which is why the test thread
  // fails afterwards.
  checker.detach();
  std::thread([&] { otherThreadValid = checker.calledOnValidSequence(); }).join();
  EXPECT_TRUE(otherThreadValid);
  EXPECT_FALSE(checker.calledOnValidSequence());  // now bound to that other thread
}

#if defined(CASTNOVA_DCHECKS)

// Death tests re-run the test program for the dying statement, so the threads they start do
// not share a forked copy of this one's.
class SequenceCheckDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void mainOnly() {
  BASE_DCHECK_MAIN_THREAD();
}

TEST_F(SequenceCheckDeathTest, MainThreadCheckPassesOnMainAndFiresElsewhere) {
  mainOnly();
  // Each expected message contains the checked function or variable name, here mainOnly.
  EXPECT_DEATH(std::thread(mainOnly).join(), "mainOnly called off its main thread");
}

TEST_F(SequenceCheckDeathTest, SequenceCheckFiresOnASecondThread) {
  SequenceChecker checker;
  BASE_DCHECK_SEQUENCE(checker);
  EXPECT_DEATH(std::thread([&] { BASE_DCHECK_SEQUENCE(checker); }).join(),
               "called off its sequence");
}

TEST_F(SequenceCheckDeathTest, QueueCheckPassesOnItsQueueAndFiresElsewhere) {
  auto queue = DispatchQueue::makeSerial("checked");
  // sync runs the check on the queue's own thread; the bare check below runs on the test thread.
  queue->sync([&] { BASE_DCHECK_ON_QUEUE(queue); });
  EXPECT_DEATH(BASE_DCHECK_ON_QUEUE(queue), "called off its queue queue");
}

TEST_F(SequenceCheckDeathTest, HeldCheckPassesUnderTheLockAndFiresWithoutIt) {
  CheckedMutex mutex;
  {
    std::lock_guard lock(mutex);
    BASE_DCHECK_HELD(mutex);
  }
  EXPECT_DEATH(BASE_DCHECK_HELD(mutex), "called without holding mutex");
  // Held by another thread is not held by this one.
  Semaphore locked(0);
  Semaphore release(0);
  // The holder thread signals only once the lock is taken, then keeps it until release. The death
  // check therefore sees a mutex that is locked, just not by this thread.
  std::thread holder([&] {
    std::lock_guard lock(mutex);
    locked.signal();
    release.wait();
  });
  locked.wait();
  EXPECT_DEATH(BASE_DCHECK_HELD(mutex), "called without holding mutex");
  // The release comes before the join, or the join would wait on a thread that never lets go of
  // the lock.
  release.signal();
  holder.join();
}

#endif  // CASTNOVA_DCHECKS

}  // namespace
}  // namespace base
