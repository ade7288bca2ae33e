// Cost of the main queue's two hot paths: a posted task and a timer firing.
#include <benchmark/benchmark.h>

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

namespace {

void BM_MainQueuePostAndRun(benchmark::State& state) {
  // Binds the main run loop to the benchmark's thread before posting, so runPending on this thread
  // runs the posted tasks.
  base::RunLoop::main().bindToCurrentThread();
  const int batch = static_cast<int>(state.range(0));
  // ran counts tasks that actually ran, so items processed are tasks, not loop iterations; a batch
  // of 1 against 1000 separates per-drain cost from per-task cost.
  int64_t ran = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      base::DispatchQueue::main()->async([&ran] { ++ran; });
    base::RunLoop::main().runPending();
  }
  state.SetItemsProcessed(ran);
}
BENCHMARK(BM_MainQueuePostAndRun)->Arg(1)->Arg(1000);

void BM_TimerScheduleAndFire(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  base::ScopedManualClock clock;
  const int batch = static_cast<int>(state.range(0));
  int64_t fired = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      base::Timer::scheduled(0.001 * (i + 1), false, [&fired](base::Timer&) { ++fired; });
    }
    // Timers are due at 1 ms up to batch ms; advancing batch + 1 ms passes the last, e.g. batch
    // 1000: last due at 1.000 s, clock moved 1.001 s.
    clock.advance(0.001 * (batch + 1));
  }
  state.SetItemsProcessed(fired);
}
BENCHMARK(BM_TimerScheduleAndFire)->Arg(1)->Arg(1000);

void BM_RepeatingTimerTick(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  base::ScopedManualClock clock;
  int64_t fired = 0;
  auto timer = base::Timer::scheduled(0.01, true, [&fired](base::Timer&) { ++fired; });
  for (auto _ : state)
    clock.advance(0.01);
  // Invalidated before fired goes out of scope, since the callback holds it by reference.
  timer->invalidate();
  state.SetItemsProcessed(fired);
}
BENCHMARK(BM_RepeatingTimerTick);

}  // namespace
