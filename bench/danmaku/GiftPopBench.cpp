// What a combo's pops cost the window's thread: a viewer sends the same gift again every half
// second, so the row's counter pops (a scale of 1.5, then 0.8, over 0.3 s) and its count changes
// midway; the window composes the room into memory at 25 frames a second, as it does on the CPU
// at the size of a 1280x1024 desktop's window. Per frame: the time, and how many times a label's
// text was rasterised.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "platform/host/Compositor.h"
#include "platform/host/SoftwareTarget.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kWidth = 549, kHeight = 976;
constexpr double kFrame = 1.0 / 25;

std::shared_ptr<ZunoGiftModel> comboGift(int64_t combo) {
  base::Value data = base::Value::dictionary(
      {{"uname", "年费老爷"}, {"giftId", 2}, {"num", 1}, {"giftName", "新星灯"}, {"super", combo}});
  return ZunoGiftModel::initModelWithDic(base::Value::dictionary({{"data", data}}));
}

void BM_FrameOfAComboPopping(benchmark::State& state) {
  danmakubench::prepareHome();
  base::ScopedManualClock clock;
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  auto rows = ZunoGiftTableView::make({0, 200, window->bounds().width(), 400}, 3);
  window->addSubview(rows);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  host::SoftwareTarget target(
      [&] {
        return host::PixelFrame{reinterpret_cast<uint8_t*>(pixels.data()), kWidth * 4, kWidth,
                                kHeight};
      },
      [](const std::vector<host::PixelRect>&) {});
  host::Compositor compositor(target);
  const double scale = kWidth / window->bounds().width();
  int64_t combo = 1;
  rows->addGift(comboGift(combo));
  compositor.compose(*window, scale);
  int frame = 0;
  const uint64_t drawingsBefore = ui::Label::textDrawingsOnThisThread();
  for (auto _ : state) {
    // A gift every half second, the rows' own timers run, then the frame is composed.
    if (++frame % 12 == 0)
      rows->addGift(comboGift(++combo));
    clock->advance(kFrame);
    compositor.compose(*window, scale);
  }
  state.counters["textDrawingsPerFrame"] =
      double(ui::Label::textDrawingsOnThisThread() - drawingsBefore) / double(state.iterations());
  window->setHidden(true);
}
BENCHMARK(BM_FrameOfAComboPopping)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
