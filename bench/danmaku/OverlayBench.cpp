// What the flying-comment overlay costs when a room is busy (run on one core):
// - one frame tick with 80 comments on screen and 200 waiting (budget 0.5 ms);
// - drawing the overlay with 80 comments at 2x into the frame's canvas (budget 2 ms);
// - a flood of 5,000 comments a second for a minute, ticked every 0.5 s: the counters show that
//   what waits, what is on screen and the process's memory stay bounded, and the manual time is
//   the tick alone (budget 1 ms; max_tick_ms is the slowest of the 120). offer_ms is the mean
//   time of taking each 0.5 s of the flood in, between the ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "model/ZunoPlayerBaseConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageContext.h"

namespace {

class NullSocket : public ZunoDanmakuSocketProtocol {
 public:
  void connect() override {}
  void close() override {}
  void attach() override {}
};

const char* kTexts[] = {"主播好厉害", "666666",       "Hello from the crowd",
                        "来了来了",   "这个画面好美", "前方高能预警",
                        "求BGM",      "晚上好呀"};
const int kModes[] = {1, 1, 1, 6, 1, 5, 1, 4};
const unsigned kColors[] = {0xffffff, 0xffffff, 0xfe0302, 0xffffff,
                            0x89d5ff, 0xffff00, 0xffffff, 0x00cd00};

std::string comment(int i) {
  const int k = i % 8;
  return "[\"0," + std::to_string(kModes[k]) + ",25," + std::to_string(kColors[k]) +
         ",1767225600,t" + std::to_string(i) + ",0\",\"" + kTexts[k] + " " +
         std::to_string(i % 100) + "\",[1001,\"viewer\",0]]";
}

// The manual clock, a settings home of its own, the display switches on, and a loaded,
// playing overlay over a 375 x 667 screen.
class Room {
 public:
  Room() {
    base::RunLoop::main().bindToCurrentThread();
    base::AppFolders::setHome(home_);
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoPlayerBaseConfig::resetSharedForTesting();
    gDanmakuShowScroll = gDanmakuShowTop = gDanmakuShowBottom = gDanmakuShowColored = true;
    overlay = std::make_shared<ZunoDanmakuCanvasView>(gfx::Rect{0, 0, 375, 667});
    overlay->setSocketMaker([](int64_t, int64_t, const std::string&, const base::Value&) {
      return std::make_shared<NullSocket>();
    });
    overlay->loadByCID(1, 0, "", base::Value());
    drain();
    overlay->play();
    tick();
  }
  ~Room() {
    overlay.reset();
    base::AppFolders::setHome({});
  }

  void drain() { clock.advance(0); }
  void tick() { overlay->playFrame(static_cast<double>(frame++)); }
  void offer(int count) {
    for (int i = 0; i < count; ++i)
      overlay->addDanmakuWithJson(comment(next++));
    drain();
  }
  // One comment a frame passes every cap (the comment offered last always may), so this fills
  // the screen without moving the clock: nothing leaves meanwhile.
  void fillScreen(size_t labels) {
    while (overlay->subviews().size() < labels) {
      offer(1);
      tick();
    }
  }

  std::string home_ = "/tmp/castnova-overlay-bench";
  base::ScopedManualClock clock;
  std::shared_ptr<ZunoDanmakuCanvasView> overlay;
  int64_t frame = 0;
  int next = 0;
};

// CPU time of this thread: what the tick costs, whatever else the machine is doing.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  }
  return 0;
}

void BM_FrameTick80OnScreen200Waiting(benchmark::State& state) {
  Room room;
  room.fillScreen(80);
  for (auto _ : state) {
    state.PauseTiming();
    room.offer(200);
    state.ResumeTiming();
    room.tick();
  }
  state.counters["on_screen"] = static_cast<double>(room.overlay->subviews().size());
}
BENCHMARK(BM_FrameTick80OnScreen200Waiting)->Unit(benchmark::kMicrosecond);

void BM_DrawOverlay80CommentsAt2x(benchmark::State& state) {
  Room room;
  room.fillScreen(80);
  // Mid-flight: the labels are spread over the width.
  room.clock.advance(3);
  gfx::ImageContext context({375, 667}, 2.0, true);
  room.overlay->render(context.canvas());  // each label renders its text once
  for (auto _ : state) {
    context.canvas().save();
    room.overlay->render(context.canvas());
    context.canvas().restore();
  }
  state.counters["labels"] = static_cast<double>(room.overlay->subviews().size());
}
BENCHMARK(BM_DrawOverlay80CommentsAt2x)->Unit(benchmark::kMillisecond);

void BM_FloodOf5000CommentsASecondForAMinute(benchmark::State& state) {
  Room room;
  // Fonts are loaded once a room has shown its first comments.
  room.offer(40);
  room.tick();
  room.clock.advance(10);
  room.tick();
  double maxTick = 0, offerSeconds = 0;
  size_t maxWaiting = 0, maxLabels = 0, maxNotes = 0;
  const long startKb = residentKilobytes();
  long maxKb = startKb;
  for (auto _ : state) {
    const double offerBegin = threadSeconds();
    room.offer(2500);  // 0.5 s of the flood
    offerSeconds += threadSeconds() - offerBegin;
    maxWaiting = std::max(maxWaiting, room.overlay->pendingCount());
    room.clock.advance(0.5);
    const double begin = threadSeconds();
    room.tick();
    const double seconds = threadSeconds() - begin;
    state.SetIterationTime(seconds);
    maxTick = std::max(maxTick, seconds);
    maxLabels = std::max(maxLabels, room.overlay->subviews().size());
    maxNotes = std::max(maxNotes, room.overlay->deathNoteCount());
    maxKb = std::max(maxKb, residentKilobytes());
  }
  state.counters["max_tick_ms"] = maxTick * 1000;
  state.counters["offer_ms"] = offerSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["max_waiting"] = static_cast<double>(maxWaiting);
  state.counters["max_labels"] = static_cast<double>(maxLabels);
  state.counters["max_frames_up"] = static_cast<double>(maxNotes);
  state.counters["rss_growth_kb"] = static_cast<double>(maxKb - startKb);
}
BENCHMARK(BM_FloodOf5000CommentsASecondForAMinute)
    ->Iterations(120)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
