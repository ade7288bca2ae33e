// What the animation engine costs as the number of moving views grows (a busy comment overlay
// keeps dozens to hundreds of labels in flight):
// - one animation block that sends 40 of the moving views somewhere else, replacing their
//   running animations;
// - one display frame that brings every running animation's presentation value up to date.
// Compare the rows for 64, 512 and 2,048 views: the block should cost about the same whatever
// else is moving, and the frame should grow in step with the moving views, not faster.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

namespace {

constexpr double kFrame = 1.0 / 60;
// Longer than a run (kFrames frames), so nothing ends while it is measured.
constexpr double kLength = 10;
constexpr int kFrames = 500;

// `count` views, each already moving on an animation of its own.
class Crowd {
 public:
  Crowd(size_t count, ui::AnimationOptions options) {
    base::RunLoop::main().bindToCurrentThread();
    for (size_t i = 0; i < count; ++i) {
      views.push_back(ui::View::make({0, static_cast<double>(i), 40, 20}));
      ui::View::animate(kLength, 0, options | ui::AnimationOptions::CurveLinear, [&] {
        views.back()->setCenter({1000, static_cast<double>(i)});
      });
    }
  }
  ~Crowd() {
    for (const auto& view : views)
      view->removeAllAnimations();
    clock.advance(kLength + 1);  // every end tick booked
  }

  base::ScopedManualClock clock;
  std::vector<std::shared_ptr<ui::View>> views;
};

void BM_BlockOf40AmongMovingViews(benchmark::State& state) {
  Crowd crowd(static_cast<size_t>(state.range(0)), ui::AnimationOptions::None);
  size_t next = 0;
  double x = 0;
  for (auto _ : state) {
    x = x == 0 ? 500 : 0;
    ui::View::animate(kLength, 0, ui::AnimationOptions::CurveLinear, [&] {
      for (int k = 0; k < 40; ++k) {
        auto& view = crowd.views[next++ % crowd.views.size()];
        view->setCenter({x, view->center().y});
      }
    });
    // The next frame sweeps away what the block replaced.
    state.PauseTiming();
    crowd.clock.advance(kFrame);
    state.ResumeTiming();
  }
  state.counters["running"] = static_cast<double>(ui::Animator::shared().runningCount());
}
BENCHMARK(BM_BlockOf40AmongMovingViews)
    ->Arg(64)
    ->Arg(512)
    ->Arg(2048)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

void BM_FrameOfMovingViews(benchmark::State& state) {
  Crowd crowd(static_cast<size_t>(state.range(0)), ui::AnimationOptions::Repeat);
  for (auto _ : state)
    crowd.clock.advance(kFrame);
  state.counters["running"] = static_cast<double>(ui::Animator::shared().runningCount());
}
BENCHMARK(BM_FrameOfMovingViews)
    ->Arg(64)
    ->Arg(512)
    ->Arg(2048)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
