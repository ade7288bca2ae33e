// The main thread's cost of a burst of gifts, per 1,000 gifts received:
// - every gift of one turn handed to the gift rows, as a room hears a read's events;
// - a flood ten times that size read in small pieces into the connection's backlog, and the
//   batches the main thread takes from it handed to the rows, one batch a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchHome.h"
#include "danmaku/ZunoRoomEventBacklog.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// Distinct senders, as a hostile server sends them: no two merge.
base::Value giftMessage(int i) {
  return base::Value::dictionary(
      {{"cmd", "SEND_GIFT"},
       {"data", base::Value::dictionary({{"uname", "viewer " + std::to_string(i)},
                                         {"action", "赠送"},
                                         {"giftName", "飞机"},
                                         {"giftId", 2 + i % 5},
                                         {"num", 1},
                                         {"timestamp", 1700000000}})}});
}

struct Rows {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ZunoGiftTableView> table;
};

Rows makeRows() {
  danmakubench::prepareHome();
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  Rows r;
  r.window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  r.window->makeKeyAndVisible();
  r.table = ZunoGiftTableView::make({0, 200, ui::Screen::main().bounds().width(), 400}, 3);
  r.window->addSubview(r.table);
  r.window->layoutIfNeeded();
  return r;
}

void finish(base::ManualClock& clock, Rows& r) {
  clock.advance(6);
  r.window->setHidden(true);
  r = Rows();
}

void BM_ThousandGiftsIntoTheRowsInOneTurn(benchmark::State& state) {
  base::ScopedManualClock clock;
  std::vector<ZunoGiftMessage> gifts;
  for (int i = 0; i < 1000; ++i)
    gifts.push_back(ZunoGiftMessage{giftMessage(i)});
  size_t cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rows r = makeRows();
    state.ResumeTiming();
    for (const auto& gift : gifts)
      r.table->addGift(ZunoGiftModel::initModelWithDic(gift.message), gift.sends);
    r.window->layoutIfNeeded();
    state.PauseTiming();
    cells = r.table->tableView()->subviews().size();
    finish(clock.clock(), r);
    state.ResumeTiming();
  }
  state.counters["cellsAfterTurn"] = static_cast<double>(cells);
}
BENCHMARK(BM_ThousandGiftsIntoTheRowsInOneTurn)->Unit(benchmark::kMillisecond);

void BM_TenThousandGiftFloodThroughTheBacklog(benchmark::State& state) {
  base::ScopedManualClock clock;
  constexpr int kGifts = 10000;
  constexpr int kPerRead = 50;
  std::vector<std::vector<ZunoRoomEvent>> reads;
  for (int i = 0; i < kGifts; i += kPerRead) {
    std::vector<ZunoRoomEvent> read;
    for (int j = i; j < i + kPerRead; ++j)
      read.push_back(ZunoGiftMessage{giftMessage(j)});
    reads.push_back(std::move(read));
  }
  uint64_t shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rows r = makeRows();
    ZunoRoomEventBacklog backlog;
    state.ResumeTiming();
    // The socket reads ten times as fast as the main thread takes a batch.
    size_t next = 0;
    bool more = true;
    while (next < reads.size() || more) {
      for (int k = 0; k < 10 && next < reads.size(); ++k)
        backlog.push(reads[next++]);
      auto batch = backlog.take();
      for (const auto& event : batch.events) {
        const auto& gift = std::get<ZunoGiftMessage>(event);
        r.table->addGift(ZunoGiftModel::initModelWithDic(gift.message), gift.sends);
      }
      more = batch.more;
      clock->advance(1.0 / 60);
      r.window->layoutIfNeeded();
    }
    state.PauseTiming();
    shown = r.table->shownGifts();
    finish(clock.clock(), r);
    state.ResumeTiming();
  }
  state.counters["giftsCounted"] = static_cast<double>(shown);
  state.counters["secondsPer1000"] = benchmark::Counter(
      static_cast<double>(kGifts) / 1000,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TenThousandGiftFloodThroughTheBacklog)->Unit(benchmark::kMillisecond);

}  // namespace
