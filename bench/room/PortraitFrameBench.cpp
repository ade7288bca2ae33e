// What one frame of a busy portrait room costs to draw at 2x on one core (budget 6 ms): the
// camera picture, 40 comments in flight, 10 gift rows, the small-gift strip with a banner, the
// status bar, the close button, the bottom bar and the tool bar, each the room's own view at the
// room's place.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuDisplaySwitches.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftLatiaoView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoPlayerBaseConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "room/ZunoLiveStateView.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "room_panels/ZunoLiveToolBarView.h"

namespace {

constexpr double kWidth = 375;
constexpr double kHeight = 667;

class NullSocket : public ZunoDanmakuSocketProtocol {
 public:
  void connect() override {}
  void close() override {}
  void attach() override {}
};

std::string comment(int i) {
  static const char* texts[] = {"主播好厉害", "666666",       "Hello from the crowd",
                                "来了来了",   "这个画面好美", "前方高能预警",
                                "求BGM",      "晚上好呀"};
  return "[\"0,1,25,16777215,1767225600,t" + std::to_string(i) + ",0\",\"" + texts[i % 8] + " " +
         std::to_string(i) + "\",[1001,\"viewer\",0]]";
}

base::Value gift(int i, bool combo) {
  return base::Value::dictionary(
      {{"cmd", "SEND_GIFT"},
       {"data", base::Value::dictionary({{"giftName", combo ? "火箭" : "飞机"},
                                         {"num", 1 + i},
                                         {"super", combo ? 3 : 0},
                                         {"uname", "观众" + std::to_string(i)},
                                         {"giftId", 1 + i},
                                         {"price", 100},
                                         {"rcost", 1},
                                         {"uid", 100 + i}})}});
}

// The camera picture: a 480 x 860 frame with colour bands, as the synthetic camera sends.
gfx::ImagePtr cameraPicture() {
  gfx::ImageContext context({480, 860}, 1.0, true);
  auto& canvas = context.canvas();
  for (int band = 0; band < 16; ++band) {
    const double t = band / 15.0;
    canvas.setFillColor(gfx::Color::rgb(int(60 + 150 * t), int(90 + 80 * (1 - t)), 140));
    canvas.fillRect({0, band * 860.0 / 16, 480, 860.0 / 16 + 1});
  }
  return context.makeImage();
}

// The room's views at the room's places, with the clock stopped so nothing moves on.
class BusyRoom {
 public:
  BusyRoom() {
    base::RunLoop::main().bindToCurrentThread();
    base::AppFolders::setHome(home_);
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoPlayerBaseConfig::resetSharedForTesting();
    ui::Screen::main().configure({kWidth, kHeight}, 2);
    ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
    gDanmakuShowScroll = gDanmakuShowTop = gDanmakuShowBottom = gDanmakuShowColored = true;

    root = ui::View::make({0, 0, kWidth, kHeight});
    root->setBackgroundColor(gfx::Color::blackColor());
    auto camera = std::make_shared<ui::ImageView>(cameraPicture());
    camera->setFrame(root->bounds());
    root->addSubview(camera);

    overlay_ = std::make_shared<ZunoDanmakuCanvasView>(gfx::Rect{0, 0, kWidth, kHeight - 84});
    overlay_->setSocketMaker([](int64_t, int64_t, const std::string&, const base::Value&) {
      return std::make_shared<NullSocket>();
    });
    root->addSubview(overlay_);
    overlay_->loadByCID(1, 0, "", base::Value());
    clock_.advance(0);
    overlay_->play();
    // One comment a frame passes every cap, so the screen fills without the clock moving.
    int next = 0;
    double frame = 0;
    while (overlay_->subviews().size() < 40) {
      overlay_->addDanmakuWithJson(comment(next++));
      clock_.advance(0);
      overlay_->playFrame(frame++);
    }

    auto back = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_bottom_bg"));
    const double backHeight = back->image() ? back->image()->size().height : 56;
    back->setFrame({0, kHeight - backHeight, kWidth, backHeight});
    root->addSubview(back);
    auto bar = ZunoLiveToolBarView::make();
    bar->setFrame({0, kHeight - 56, kWidth, 56});
    root->addSubview(bar);
    auto close = ui::Button::make();
    close->setImage(ZunoLiveRoomKit::image("live_streamClose"));
    close->setFrame({0, 20, 44, 44});
    root->addSubview(close);
    auto state = ZunoLiveStateView::make();
    state->setCornerRadius(11.5);
    state->setClipsToBounds(true);
    state->setBackgroundColor(gfx::Color::rgb(0, 0, 0, 0.3));
    state->setFrame({45, 30.5, kWidth - 90, 23});
    root->addSubview(state);
    state->updateConnectState(2);
    state->setWatchState("1.5万人");

    const gfx::Rect strip{0, kHeight - 84, kWidth, 28};
    auto latiao = ZunoAutoScrollVView::make(strip, 1);
    root->addSubview(latiao);
    latiao->AppendScrollItemView(
        std::make_shared<ZunoGiftLatiaoView>(gfx::Rect{0, 0, kWidth, 28}, "小明", 3));
    // Ten rows: five in each table (the room's tables hold three; this is the heavier frame).
    auto gifts = ZunoGiftTableView::make({0, strip.y() - 300, kWidth, 400}, 5);
    auto combos = ZunoGiftTableView::make({0, strip.y() - 600, kWidth, 400}, 5);
    root->addSubview(gifts);
    root->addSubview(combos);
    for (int i = 0; i < 5; ++i) {
      gifts->addGift(ZunoGiftModel::initModelWithDic(gift(i, false)));
      combos->addGift(ZunoGiftModel::initModelWithDic(gift(i, true)));
    }
    // Rows slide in and banners settle; their 5 s timers are still far off.
    clock_.advance(1.0);
    relayout(*root);
  }
  ~BusyRoom() {
    root.reset();
    overlay_.reset();
    base::AppFolders::setHome({});
  }

  static void relayout(ui::View& view) {
    view.setNeedsLayout();
    view.layoutIfNeeded();
    for (const auto& sub : view.subviews())
      relayout(*sub);
  }
  size_t commentCount() const { return overlay_->subviews().size(); }

  std::shared_ptr<ui::View> root;

 private:
  std::string home_ = "/tmp/castnova-portrait-frame-bench";
  base::ScopedManualClock clock_;
  std::shared_ptr<ZunoDanmakuCanvasView> overlay_;
};

void BM_DrawPortraitRoomFrameAt2x(benchmark::State& state) {
  BusyRoom room;
  gfx::ImageContext context({kWidth, kHeight}, 2.0, true);
  for (auto _ : state) {
    context.canvas().save();
    room.root->render(context.canvas());
    context.canvas().restore();
  }
  state.counters["comments"] = static_cast<double>(room.commentCount());
}
BENCHMARK(BM_DrawPortraitRoomFrameAt2x)->Unit(benchmark::kMillisecond);

}  // namespace
