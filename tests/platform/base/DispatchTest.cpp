/*
 * Exercises the dispatch layer: serial and concurrent queues with barriers, delayed work and
 * timers, semaphores, operation queues, and notification centers. Tests that need the main thread
 * to make progress spin the main run loop through waitFor instead of blocking it, so a hang
 * becomes a failed assertion. Tests built on ScopedManualClock move time by hand and check counts
 * right after advance, so they rely on advance having run whatever work fell due.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"

namespace base {
namespace {

// Returns whether predicate came true before the bound of 10.0 ran out, serving main-queue work
// meanwhile.
bool waitFor(const std::function<bool()>& predicate) {
  return RunLoop::main().runUntil(predicate, 10.0);
}

TEST(DispatchQueueTest, SerialQueueRunsInOrderOneAtATime) {
  auto queue = DispatchQueue::makeSerial("test.order");
  std::vector<int> seen;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  // Five hundred tasks make reordering or overlap likely to show. inside counts tasks running at
  // once, so a nonzero value on entry means two overlapped. seen is a plain vector touched without
  // a lock, which relies on the queue running one task at a time.
  for (int i = 0; i < 500; ++i) {
    queue->async([&, i] {
      if (inside.fetch_add(1) != 0)
        overlapped = true;
      seen.push_back(i);
      inside.fetch_sub(1);
    });
  }
  // An empty sync queued after the 500 tasks returns only once they have all run, so seen can be
  // read afterwards.
  queue->sync([] {});
  ASSERT_EQ(seen.size(), 500u);
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(seen[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(queue->label(), "test.order");
}

TEST(DispatchQueueTest, CurrentQueueAndReentrantSync) {
  auto queue = DispatchQueue::makeSerial("test.current");
  DispatchQueue* seen = nullptr;
  bool innerRan = false;
  queue->sync([&] {
    seen = DispatchQueue::current();
    // A sync onto the queue one is on runs inline instead of deadlocking.
    queue->sync([&] { innerRan = true; });
  });
  EXPECT_EQ(seen, queue.get());
  EXPECT_TRUE(innerRan);
  // Once the sync returns, current() again answers the main queue, because the test body runs on
  // the main thread.
  EXPECT_EQ(DispatchQueue::current(), DispatchQueue::main().get());
  EXPECT_TRUE(DispatchQueue::main()->runsOnCurrentThread());
}

TEST(DispatchQueueTest, BarrierWaitsForEarlierTasksAndRunsAlone) {
  auto queue = DispatchQueue::makeConcurrent("test.barrier");
  std::atomic<int> running{0};
  std::atomic<int> finishedBefore{0};
  std::atomic<bool> barrierAlone{true};
  int barrierSawFinished = -1;
  for (int i = 0; i < 8; ++i) {
    queue->async([&] {
      running++;
      std::this_thread::yield();
      finishedBefore++;
      running--;
    });
  }
  // Queued after the eight tasks, the barrier should find all eight finished and none running.
  queue->barrierAsync([&] {
    if (running.load() != 0)
      barrierAlone = false;
    barrierSawFinished = finishedBefore.load();
  });
  std::atomic<int> after{0};
  // These tasks are queued behind the barrier, so waiting for all four also waits for the barrier
  // to have run.
  for (int i = 0; i < 4; ++i)
    queue->async([&] { after++; });
  ASSERT_TRUE(waitFor([&] { return after.load() == 4; }));
  EXPECT_EQ(barrierSawFinished, 8);
  EXPECT_TRUE(barrierAlone);
}

TEST(DispatchQueueTest, SyncFromMainOntoWorkThatNeedsMain) {
  auto queue = DispatchQueue::makeSerial("test.needs-main");
  int value = 0;
  // The inner sync runs on the queue's thread and needs the main queue. It can only finish if the
  // main thread, blocked in the outer sync, still serves main-queue work while it waits; otherwise
  // the two would deadlock.
  queue->sync([&] { DispatchQueue::main()->sync([&] { value = 42; }); });
  EXPECT_EQ(value, 42);
}

// The main thread waiting in a sync is woken by the task's end itself, not by the end of the
// serial queue's turn on the pool, which further tasks of the queue may hold back for long.
TEST(DispatchQueueTest, SyncFromMainReturnsWhileTheQueueRunsOn) {
  auto queue = DispatchQueue::makeSerial("test.sync-wakes");
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool laterDone = false;
  queue->sync([&] {
    // Queued behind this task, so it runs in the same turn of the queue.
    queue->async([&] {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
      laterDone = true;
    });
  });
  {
    // Had the sync waited for the queue's later task, that task would have used up its 20-second
    // wait and set laterDone first. This expectation then fails instead of the test hanging.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_FALSE(laterDone) << "the sync waited for the queue's later task";
    released = true;
  }
  changed.notify_all();
  // After the release, this empty sync waits for the later task to finish.
  queue->sync([] {});
  EXPECT_TRUE(laterDone);
}

TEST(DispatchQueueTest, AfterIsCancellable) {
  ScopedManualClock clock;
  std::atomic<int> runs{0};
  auto queue = DispatchQueue::makeSerial("test.after");
  // The cancelled task must never run, so advancing to 3 runs only the task due at 2, and runs
  // ends at 10, not 11.
  WorkHandle handle = queue->after(1, [&] { runs++; });
  EXPECT_TRUE(handle.isPending());
  handle.cancel();
  EXPECT_FALSE(handle.isPending());
  queue->after(2, [&] { runs += 10; });
  clock.advance(3);
  EXPECT_EQ(runs.load(), 10);
}

TEST(DispatchTimerTest, TicksOnItsQueueUntilCancelled) {
  ScopedManualClock clock;
  auto queue = DispatchQueue::makeSerial("test.heartbeat");
  std::atomic<int> ticks{0};
  std::atomic<bool> onQueue{true};
  auto timer = DispatchTimer::make(queue, 30, [&] {
    if (!queue->runsOnCurrentThread())
      onQueue = false;
    ticks++;
  });
  // The timer has not been resumed, so these 60 units must produce no tick.
  clock.advance(60);
  EXPECT_EQ(ticks.load(), 0) << "a timer does nothing before resume";
  timer->resume();
  timer->resume();  // resuming twice must not make a second loop
  // 95 units after resume hold three 30-unit periods (30, 60, 90), giving 3 ticks. A second loop
  // started by the double resume would give 6.
  clock.advance(95);
  EXPECT_EQ(ticks.load(), 3);
  EXPECT_TRUE(onQueue);
  timer->cancel();
  clock.advance(100);
  EXPECT_EQ(ticks.load(), 3);
}

TEST(DispatchTimerTest, CancelFromItsOwnHandler) {
  ScopedManualClock clock;
  auto queue = DispatchQueue::makeSerial("test.self-cancel");
  std::atomic<int> ticks{0};
  std::shared_ptr<DispatchTimer> timer;
  // The handler reads timer by reference, so timer is assigned before resume lets it fire. With a
  // period of 1, advancing 10 would give ten ticks had the cancel on the second tick not held.
  timer = DispatchTimer::make(queue, 1, [&] {
    if (++ticks == 2)
      timer->cancel();
  });
  timer->resume();
  clock.advance(10);
  EXPECT_EQ(ticks.load(), 2);
}

TEST(SemaphoreTest, SignalWaitAndTimeout) {
  Semaphore sem(0);
  // With a count of zero and no signal, a wait of 0.001 must time out and return false.
  EXPECT_FALSE(sem.wait(0.001));
  std::thread signaller([&] { sem.signal(); });
  EXPECT_TRUE(sem.wait(10));
  signaller.join();
  // A count of 2 lets two zero-timeout waits pass, and the third fails.
  Semaphore counted(2);
  EXPECT_TRUE(counted.wait(0));
  EXPECT_TRUE(counted.wait(0));
  EXPECT_FALSE(counted.wait(0));
}

TEST(OperationQueueTest, WidthIsRespectedAndWaitWaitsForAll) {
  OperationQueue queue("test.ops", 3);
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> done{0};
  for (int i = 0; i < 30; ++i) {
    queue.addOperation([&] {
      const int now = ++running;
      int seen = peak.load();
      // Raises peak to now only while now is higher. compare_exchange_weak reloads seen when it
      // fails, so the loop ends once peak is at least now.
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::yield();
      --running;
      ++done;
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(done.load(), 30);
  // A width of 3 caps how many operations run at once.
  EXPECT_LE(peak.load(), 3);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, ASuspendedQueueHoldsItsOperationsUntilResumed) {
  OperationQueue queue("test.suspend");
  std::atomic<int> ran{0};
  queue.setSuspended(true);
  EXPECT_TRUE(queue.isSuspended());
  for (int i = 0; i < 3; ++i)
    queue.addOperation([&] { ++ran; });
  // Waiting on a suspended queue waits only for what runs, so it cannot hang.
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran.load(), 0);
  // The three held operations still count until they run.
  EXPECT_EQ(queue.operationCount(), 3u);
  queue.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, CancelledOperationsAreSkippedButComplete) {
  OperationQueue queue("test.cancel", 1);
  Semaphore gate(0);
  std::atomic<int> ran{0};
  std::atomic<int> completed{0};
  // With a width of 1, this gated operation keeps the five block operations queued.
  // cancelAllOperations therefore reaches them before any starts, and the gate is opened only
  // afterwards.
  queue.addOperation([&] { gate.wait(); });
  std::vector<std::shared_ptr<BlockOperation>> ops;
  for (int i = 0; i < 5; ++i) {
    auto op = BlockOperation::make([&] { ran++; });
    op->setCompletionBlock([&] { completed++; });
    ops.push_back(op);
    queue.addOperation(op);
  }
  queue.cancelAllOperations();
  gate.signal();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran.load(), 0);
  // Cancelled operations skip their blocks yet still finish and call their completion blocks.
  EXPECT_EQ(completed.load(), 5);
  for (auto& op : ops) {
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->isFinished());
  }
}

TEST(OperationQueueTest, CancellingAllReachesARunningOperation) {
  OperationQueue queue("test.cancel.running", 1);
  std::atomic<bool> started{false};
  std::atomic<bool> sawCancel{false};
  // Spins until cancelled, which shows that cancelAllOperations sets the flag on an operation that
  // is already running.
  struct Polling final : Operation {
    std::atomic<bool>* started;
    std::atomic<bool>* sawCancel;
    void main() override {
      started->store(true);
      while (!isCancelled())
        std::this_thread::yield();
      sawCancel->store(true);
    }
  };
  auto polling = std::make_shared<Polling>();
  polling->started = &started;
  polling->sawCancel = &sawCancel;
  queue.addOperation(polling);
  // Cancelling only after the operation has started makes it a running one, not a queued one.
  ASSERT_TRUE(waitFor([&] { return started.load(); }));
  queue.cancelAllOperations();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(sawCancel.load());
  EXPECT_TRUE(polling->isFinished());
}

TEST(NotificationCenterTest, ObserversByNameSenderAndOwner) {
  NotificationCenter center;
  int sender = 0, other = 0;
  std::vector<std::string> got;
  int owner1 = 0, owner2 = 0;
  // owner1 takes "A" from any sender; owner2 takes "A" only from &sender, and every name from
  // anyone. Posting from &other reaches the first and third observers, in order of registration. A
  // post without userInfo gives an empty string for "k", hence "1:A:". Removing owner2 drops both
  // of its observers.
  center.addObserver(&owner1, "A", nullptr, [&](const Notification& n) {
    got.push_back("1:" + n.name + ":" + n.userInfo["k"].stringValue());
  });
  center.addObserver(&owner2, "A", &sender,
                     [&](const Notification& n) { got.push_back("2:" + n.name); });
  center.addObserver(&owner2, "", nullptr,
                     [&](const Notification& n) { got.push_back("any:" + n.name); });
  center.post("A", &other, Value::dictionary({{"k", 7}}));
  EXPECT_EQ(got, (std::vector<std::string>{"1:A:7", "any:A"}));
  got.clear();
  center.post("A", &sender);
  EXPECT_EQ(got, (std::vector<std::string>{"1:A:", "2:A", "any:A"}));
  got.clear();
  center.removeObserver(&owner2);
  center.post("A", &sender);
  EXPECT_EQ(got, (std::vector<std::string>{"1:A:"}));
}

TEST(NotificationCenterTest, RemovalDuringPostAndTokens) {
  NotificationCenter center;
  int calls = 0;
  NotificationCenter::ObserverId second = 0;
  // The first observer removes the second in the middle of the post. The second must then be
  // skipped, so calls is 1, not 101.
  center.addObserver(nullptr, "X", nullptr, [&](const Notification&) {
    ++calls;
    center.removeObserver(second);
  });
  second = center.addObserver(nullptr, "X", nullptr, [&](const Notification&) { calls += 100; });
  center.post("X");
  EXPECT_EQ(calls, 1) << "an observer removed during a post is not called";
  {
    // The token removes its observer when it leaves scope. Only the first post of "Y" counts, so
    // the total is 1 + 10 = 11.
    ObserverToken token(center, center.addObserver(nullptr, "Y", nullptr,
                                                   [&](const Notification&) { calls += 10; }));
    center.post("Y");
  }
  center.post("Y");
  EXPECT_EQ(calls, 11);
}

TEST(NotificationCenterTest, PostOnMainQueueFromAnotherThread) {
  NotificationCenter center;
  std::atomic<bool> onMain{false};
  std::atomic<bool> got{false};
  center.addObserver(nullptr, "M", nullptr, [&](const Notification& n) {
    onMain = RunLoop::isMainThread();
    got = n.userInfo["v"].intValue() == 3;
  });
  // The posting thread is joined before the check, so the post has been queued but not delivered
  // until the main run loop runs.
  std::thread([&] { center.postOnMainQueue("M", nullptr, Value::dictionary({{"v", 3}})); }).join();
  EXPECT_FALSE(got.load());
  ASSERT_TRUE(waitFor([&] { return got.load(); }));
  EXPECT_TRUE(onMain);
}

// A post for the main queue made on another thread reaches the observers through their
// registry, whatever has become of the center object it was made through by the time it runs: a
// center gone with its registry tells nobody; one whose registry lives on (a copy of a center
// shares it) tells its observers. The gone center's bytes are wiped, so a post that still read
// them fails here every time, not only when the memory happens to be reused.
TEST(NotificationCenterTest, AMainQueuePostOutlivesTheCenterItWasMadeThrough) {
  for (const bool registryLivesOn : {false, true}) {
    SCOPED_TRACE(registryLivesOn ? "the registry lives on" : "the registry is gone");
    // The center is built with placement new in raw storage, so its bytes can be zeroed after it
    // is destroyed.
    alignas(NotificationCenter) unsigned char storage[sizeof(NotificationCenter)];
    auto* center = new (storage) NotificationCenter;
    int told = 0;
    center->addObserver(nullptr, "M", nullptr, [&](const Notification&) { ++told; });
    std::optional<NotificationCenter> sharer;
    if (registryLivesOn)
      sharer.emplace(*center);
    std::thread([&] { center->postOnMainQueue("M"); }).join();
    center->~NotificationCenter();
    std::memset(storage, 0, sizeof storage);
    // Delivers the queued post only after the center has been destroyed and wiped.
    RunLoop::main().runPending();
    EXPECT_EQ(told, registryLivesOn ? 1 : 0);
  }
}

}  // namespace
}  // namespace base
