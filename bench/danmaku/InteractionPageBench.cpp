// The interaction page's own costs on one core: a thousand mixed messages (badged comments,
// gifts, welcomes) decoded, paced in by the 0.1 s passes and taken over by the once-a-second
// table updates until every one has gone through; one pass while the table is full; and drawing
// the page with 30 badged rows at 2x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchHome.h"
#include "danmaku/ZunoLiveDanmakuViewController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// i % 10 chooses the kind: 7 and 8 give gifts, 9 a welcome, 0 to 6 a comment, so a thousand
// messages are 700 comments, 200 gifts and 100 welcomes.
base::Value message(int i, double now) {
  const int64_t stamp = static_cast<int64_t>(now);
  switch (i % 10) {
    case 7:
    case 8:
      return base::Value::dictionary(
          {{"cmd", "SEND_GIFT"},
           {"data", base::Value::dictionary({{"uname", "fan " + std::to_string(i % 13)},
                                             {"action", "赠送"},
                                             {"giftName", "新星灯"},
                                             {"giftId", 2},
                                             {"num", 1 + i % 5},
                                             {"timestamp", stamp}})}});
    case 9:
      return base::Value::dictionary(
          {{"cmd", "WELCOME"},
           {"data",
            base::Value::dictionary(
                {{"uid", 3000 + i}, {"uname", "lord"}, {"vip", i % 2}, {"svip", (i / 2) % 2}})}});
    default:
      return base::Value::dictionary(
          {{"cmd", "DANMU_MSG"},
           {"info", base::Value::array(
                        {base::Value::array({0, 1, 25, 16777215, stamp, -1, 0, "c0ffee"}),
                         "第 " + std::to_string(i) + " 条弹幕，主播好！",
                         base::Value::array({1000 + i % 50, "viewer " + std::to_string(i % 50),
                                             i % 7 == 0, i % 3 == 0, i % 5 == 0}),
                         base::Value::array({1 + i % 20, "演示", "anchor", 5201, 0x61c05a}),
                         base::Value::array({i % 40, 0, 0x969696})})}});
  }
}

struct Page {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ZunoLiveDanmakuViewController> page;
};

// The shared settings home is prepared before the page is made; after closeTimer the benchmarks
// drive pass() themselves against the manual clock.
Page makePage() {
  danmakubench::prepareHome();
  Page p;
  p.window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  p.page = ZunoLiveDanmakuViewController::liveDanmakuViewControllerWithRoom("5201", 100001);
  p.window->setRootViewController(p.page);
  p.window->makeKeyAndVisible();
  p.page->closeTimer();
  p.window->layoutIfNeeded();
  return p;
}

void BM_ThousandMessagesThroughPassesAndUpdates(benchmark::State& state) {
  base::ScopedManualClock clock;
  std::vector<base::Value> messages;
  // Messages are stamped once, before the loop, while the clock keeps advancing across iterations.
  for (int i = 0; i < 1000; ++i)
    messages.push_back(message(i, clock->wallTime()));
  for (auto _ : state) {
    state.PauseTiming();
    Page p = makePage();
    state.ResumeTiming();
    for (const auto& m : messages)
      p.page->handleMessage(m);
    // Each step advances one pass interval, runs a pass and lays out, and the loop runs until the
    // queue is empty and tmpArray and danmakuArray hold the same number of rows, so one iteration
    // times every pass that takes.
    while (!p.page->danmakuQueue().empty() ||
           p.page->tmpArray().size() != p.page->danmakuArray().size()) {
      clock->advance(ZunoLiveDanmakuViewController::kPassInterval);
      p.page->pass();
      p.window->layoutIfNeeded();
    }
    benchmark::DoNotOptimize(p.page->danmakuArray().size());
    state.PauseTiming();
    p.window->setHidden(true);
    // Assigning an empty Page releases the window and page while timing is paused, keeping
    // teardown out of the measurement.
    p = Page();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ThousandMessagesThroughPassesAndUpdates)->Unit(benchmark::kMillisecond);

void BM_PassWithAFullTable(benchmark::State& state) {
  base::ScopedManualClock clock;
  Page p = makePage();
  for (int i = 0; i < 99; ++i)
    p.page->handleMessage(message(i, clock->wallTime() - 60));
  p.page->pass();  // all overdue: the table takes 99 rows over
  p.window->layoutIfNeeded();
  int i = 0;
  for (auto _ : state) {
    // A second's worth of traffic for one pass; the update stays within its once a second.
    for (int k = 0; k < 7; ++k)
      p.page->handleMessage(message(i++, clock->wallTime()));
    p.page->pass();
  }
  p.window->setHidden(true);
}
BENCHMARK(BM_PassWithAFullTable)->Unit(benchmark::kMicrosecond);

void BM_DrawThirtyBadgedRowsAt2x(benchmark::State& state) {
  base::ScopedManualClock clock;
  Page p = makePage();
  for (int i = 0; i < 30; ++i)
    p.page->handleMessage(message(i * 10 % 70 + i / 7, clock->wallTime() - 60));
  p.page->pass();
  clock->advance(1);
  p.window->layoutIfNeeded();
  gfx::ImageContext context({375, 667}, 2.0, true);
  for (auto _ : state) {
    // Save and restore bracket each render so canvas state left by one render does not reach the
    // next.
    context.canvas().save();
    p.page->view()->render(context.canvas());
    context.canvas().restore();
  }
  p.window->setHidden(true);
}
BENCHMARK(BM_DrawThirtyBadgedRowsAt2x)->Unit(benchmark::kMillisecond);

}  // namespace
