#include "platform/base/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/SequenceChecker.h"

namespace base {

namespace {

// Static initialisation runs on the process's main thread: it is the main thread unless a
// test or the host binds another.
const std::thread::id kProcessMainThread = std::this_thread::get_id();

using SteadyTime = std::chrono::steady_clock::time_point;

// Rounded up: a sleep that ends a hair before a deadline finds nothing due and sleeps again.
SteadyTime steadyAfter(double seconds) {
  return std::chrono::steady_clock::now() + std::chrono::ceil<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds));
}

bool modeCovers(RunLoopMode wanted, RunLoopMode current) {
  return wanted == RunLoopMode::Common || wanted == current;
}

}  // namespace

struct RunLoop::Impl {
  using Key = std::pair<double, TimedId>;  // deadline, then order of scheduling

  CheckedMutex mutex;
  // Readable while the loop has been woken and has not taken the wakeup yet (an eventfd): the
  // loop sleeps polling it, and so does a host that sleeps elsewhere. `wakePending` holds one
  // write at a time, so a burst of posts costs one.
  const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::atomic<bool> wakePending{false};
  // runUntil() calls asleep now, which work run on other threads wakes.
  std::atomic<int> predicateWaiters{0};
  std::function<void()> betweenDrainAndRearm;
  std::deque<Task> tasks GUARDED_BY(mutex);
  // A loop made by another file's static initialiser (before kProcessMainThread is set) is
  // made on that same initial thread.
  std::atomic<std::thread::id> mainThread{
      kProcessMainThread == std::thread::id() ? std::this_thread::get_id() : kProcessMainThread};
  RunLoopMode mode GUARDED_BY(mutex) = RunLoopMode::Default;
  std::vector<std::pair<RunLoopMode, Task>> deferred GUARDED_BY(mutex);
  // run() calls under way, and whether the innermost is to end: a stop belongs to the run it
  // ends, so none is left over for a later run, runUntil() or runFor() to find (each would look
  // at it instead of sleeping, for as long as it lasted).
  int runs GUARDED_BY(mutex) = 0;
  bool stopRequested GUARDED_BY(mutex) = false;
  std::map<Key, Task> timed GUARDED_BY(mutex);
  std::unordered_map<TimedId, double> timedDeadlines GUARDED_BY(mutex);
  uint64_t timedWakeups GUARDED_BY(mutex) = 0;
  std::shared_ptr<const std::function<void()>> wakeHook GUARDED_BY(mutex);

  double nextDeadline() REQUIRES(mutex) {
    return timed.empty() ? std::numeric_limits<double>::infinity() : timed.begin()->first.first;
  }

  Task takeFirstTimed() REQUIRES(mutex) {
    auto first = timed.begin();
    Task task = std::move(first->second);
    timedDeadlines.erase(first->first.second);
    timed.erase(first);
    return task;
  }

  // Runs the timed work due when the call begins: a repeating timer re-armed by its own run
  // waits for the next call, so this always ends. Not with a manual clock, whose advance() runs
  // it. Answers how many ran.
  int runDueTimed() {
    Clock& clock = Clock::current();
    if (clock.asManual())
      return 0;
    const double now = clock.monotonic();
    int ran = 0;
    for (;;) {
      Task task;
      {
        std::lock_guard<CheckedMutex> lock(mutex);
        if (timed.empty() || timed.begin()->first.first > now)
          break;
        task = takeFirstTimed();
      }
      task();
      ++ran;
    }
    return ran;
  }

  using Hook = std::shared_ptr<const std::function<void()>>;

  ~Impl() {
    if (wakeFd >= 0)
      ::close(wakeFd);
  }

  void signalWake() {
    if (wakePending.exchange(true))
      return;
    const uint64_t one = 1;
    // Only a full counter refuses, and then a wakeup is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  }

  // Wakes the loop, asleep here or in the host's wait; `hook` was read under the lock, which is
  // released by now.
  void wakeUp(const Hook& hook) {
    signalWake();
    if (hook)
      (*hook)();
  }

  // Drained first, then open to the next write. A wake that lands between the two finds a write
  // pending and makes none, but what it brought is in by then and the turn that follows takes
  // it; the other way round, its write would be drained away while the flag stayed set, and no
  // wake would ever write again.
  void takeWakeup() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
    if (betweenDrainAndRearm)
      betweenDrainAndRearm();
    wakePending = false;
  }

  // Sleeps until a task is posted, the earliest timed work of the loop falls due, the loop is
  // woken (stop(), timed work scheduled earlier, wake(), a signal's write), or `until`. A wake
  // that comes after the check below leaves the descriptor readable, so it is never slept past.
  // Answers whether something woke it (or there was work already), not the time.
  bool sleep(SteadyTime until) {
    {
      std::lock_guard<CheckedMutex> lock(mutex);
      if (!tasks.empty() || stopRequested)
        return true;
      Clock& clock = Clock::current();
      if (!clock.asManual()) {
        // An hour at most keeps the sum in range; the loop simply looks again.
        until = std::min(until,
                         steadyAfter(std::clamp(nextDeadline() - clock.monotonic(), 0.0, 3600.0)));
      }
    }
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
      return false;
    // Whole milliseconds, rounded up: waking a hair early would find nothing due.
    double ms = std::ceil(std::chrono::duration<double, std::milli>(left).count());
    // Without a descriptor (none left to the process) nothing can wake it: it looks again soon.
    if (wakeFd < 0)
      ms = std::min(ms, 1.0);
    pollfd fd{wakeFd, POLLIN, 0};
    if (::poll(&fd, 1, int(std::min(ms, 3'600'000.0))) <= 0)
      return false;
    takeWakeup();
    return true;
  }
};

RunLoop& RunLoop::main() {
  // Held once rather than copying the shared pointer on every call: threading checks ask for
  // the main loop on every call of every main-thread-only method.
  static RunLoop* const loop = mainShared().get();
  return *loop;
}

std::shared_ptr<RunLoop> RunLoop::mainShared() {
  // Never destroyed: background threads may post to it while the process exits.
  static auto* loop = new std::shared_ptr<RunLoop>(std::make_shared<RunLoop>());
  return *loop;
}

bool RunLoop::isMainThread() {
  return main().impl_->mainThread.load() == std::this_thread::get_id();
}

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

void RunLoop::bindToCurrentThread() {
  impl_->mainThread.store(std::this_thread::get_id());
}

void RunLoop::post(Task task) {
  Impl::Hook hook;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
    // The loop is not asleep while its own thread posts.
    if (runsOnCurrentThread())
      return;
    hook = impl_->wakeHook;
  }
  impl_->wakeUp(hook);
}

bool RunLoop::runsOnCurrentThread() const {
  return impl_->mainThread.load() == std::this_thread::get_id();
}

int RunLoop::runPending() {
  int ran = 0;
  // A task that keeps re-posting itself must not hang the caller.
  constexpr int kLimit = 1000000;
  while (ran < kLimit) {
    Task task;
    {
      std::lock_guard<CheckedMutex> lock(impl_->mutex);
      if (!impl_->tasks.empty()) {
        task = std::move(impl_->tasks.front());
        impl_->tasks.pop_front();
      }
    }
    if (task) {
      task();
      ++ran;
      continue;
    }
    const int timed = impl_->runDueTimed();
    if (timed == 0)
      break;
    ran += timed;
  }
  return ran;
}

void RunLoop::runFor(double seconds) {
  if (ManualClock* manual = Clock::current().asManual()) {
    manual->advance(seconds);
    return;
  }
  const SteadyTime deadline = steadyAfter(std::max(seconds, 0.0));
  while (std::chrono::steady_clock::now() < deadline) {
    runPending();
    impl_->sleep(deadline);
  }
  runPending();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds, Looks looks) {
  // Between the looks at a predicate that may change unannounced, the sleep doubles from a
  // millisecond to kLongestUnannounced, and starts again short after a wake.
  constexpr double kShortest = 0.001, kLongestUnannounced = 0.05;
  double unannounced = kShortest;
  const SteadyTime deadline = steadyAfter(std::max(timeoutSeconds, 0.0));
  struct Waiting {
    explicit Waiting(std::atomic<int>& n) : count(n) { ++count; }
    ~Waiting() { --count; }
    std::atomic<int>& count;
  } waiting(impl_->predicateWaiters);
  for (;;) {
    runPending();
    if (predicate())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return predicate();
    if (looks == Looks::WhenWoken) {
      impl_->sleep(deadline);
      continue;
    }
    const bool woken = impl_->sleep(std::min(deadline, steadyAfter(unannounced)));
    unannounced = woken ? kShortest : std::min(unannounced * 2, kLongestUnannounced);
  }
}

void RunLoop::run() {
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    ++impl_->runs;
    impl_->stopRequested = false;
  }
  for (;;) {
    runPending();
    // No deadline of its own: an hour is a bound that cannot overflow, and the loop looks again.
    impl_->sleep(std::chrono::steady_clock::now() + std::chrono::hours(1));
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    if (impl_->stopRequested) {
      --impl_->runs;
      impl_->stopRequested = false;
      break;
    }
  }
}

void RunLoop::stop() {
  Impl::Hook hook;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    if (impl_->runs > 0)
      impl_->stopRequested = true;
    hook = impl_->wakeHook;
  }
  impl_->wakeUp(hook);
}

RunLoop::TimedId RunLoop::postAt(double deadline, Task task) {
  const TimedId id = nextTimedWorkOrder();
  Impl::Hook hook;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    auto it = impl_->timed.emplace(Impl::Key{deadline, id}, std::move(task)).first;
    impl_->timedDeadlines.emplace(id, deadline);
    // Only a new earliest deadline changes what a sleeping loop waits for, and the loop is not
    // asleep while its own thread schedules.
    if (it != impl_->timed.begin() || runsOnCurrentThread())
      return id;
    ++impl_->timedWakeups;
    hook = impl_->wakeHook;
  }
  impl_->wakeUp(hook);
  return id;
}

bool RunLoop::cancelTimed(TimedId id) {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  auto it = impl_->timedDeadlines.find(id);
  if (it == impl_->timedDeadlines.end())
    return false;
  impl_->timed.erase(Impl::Key{it->second, id});
  impl_->timedDeadlines.erase(it);
  return true;
}

bool RunLoop::isTimedPending(TimedId id) const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->timedDeadlines.count(id) != 0;
}

double RunLoop::nextDeadline() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->nextDeadline();
}

uint64_t RunLoop::timedWakeups() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->timedWakeups;
}

bool RunLoop::earliestTimed(double& deadline, uint64_t& order) const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  if (impl_->timed.empty())
    return false;
  deadline = impl_->timed.begin()->first.first;
  order = impl_->timed.begin()->first.second;
  return true;
}

Task RunLoop::takeEarliestTimed() {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  if (impl_->timed.empty())
    return {};
  return impl_->takeFirstTimed();
}

void RunLoop::setWakeHook(std::function<void()> hook) {
  BASE_DCHECK_MAIN_THREAD();
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  impl_->wakeHook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

int RunLoop::wakeDescriptor() const {
  return impl_->wakeFd;
}

void RunLoop::takeWakeup() {
  impl_->takeWakeup();
}

void RunLoop::wake() {
  Impl::Hook hook;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    hook = impl_->wakeHook;
  }
  impl_->wakeUp(hook);
}

void RunLoop::ranElsewhere() {
  if (impl_->predicateWaiters.load() > 0)
    impl_->signalWake();
}

void RunLoop::setBetweenDrainAndRearmForTesting(std::function<void()> pause) {
  impl_->betweenDrainAndRearm = std::move(pause);
}

void RunLoop::clockChanged() {
  Impl::Hook hook;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    hook = impl_->wakeHook;
  }
  impl_->wakeUp(hook);
}

RunLoopMode RunLoop::currentMode() const {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  return impl_->mode;
}

void RunLoop::setMode(RunLoopMode mode) {
  if (mode == RunLoopMode::Common)
    mode = RunLoopMode::Default;
  std::vector<Task> ready;
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    impl_->mode = mode;
    auto& deferred = impl_->deferred;
    for (auto it = deferred.begin(); it != deferred.end();) {
      if (modeCovers(it->first, mode)) {
        ready.push_back(std::move(it->second));
        it = deferred.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& task : ready)
    task();
}

void RunLoop::postForMode(RunLoopMode mode, Task task) {
  if (!runsOnCurrentThread()) {
    post([this, mode, task = std::move(task)]() mutable { postForMode(mode, std::move(task)); });
    return;
  }
  {
    std::lock_guard<CheckedMutex> lock(impl_->mutex);
    if (!modeCovers(mode, impl_->mode)) {
      impl_->deferred.emplace_back(mode, std::move(task));
      return;
    }
  }
  task();
}

}  // namespace base
