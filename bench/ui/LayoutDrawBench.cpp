// Cost of a full screen of about 200 views at 2x: laying it out, and drawing it as a frame is
// drawn (every view rendered into the window's canvas).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/View.h"

namespace {

// A list-like screen: 40 rows, each a container with a label, a detail label, a button and a
// badge, plus the row itself: 200 views, with Chinese and Latin text and rounded corners.
class RowView : public ui::View {
 public:
  explicit RowView(int index) {
    title_ = std::make_shared<ui::Label>();
    title_->setText("主播 " + std::to_string(index) + " 正在直播");
    detail_ = std::make_shared<ui::Label>();
    detail_->setText("viewers " + std::to_string(index * 37));
    button_ = std::make_shared<ui::Button>();
    button_->setTitle("关注");
    badge_ = ui::View::make();
    badge_->setBackgroundColor(gfx::Color::rgb(251, 114, 153));
    badge_->setCornerRadius(4);
    for (auto& v :
         {std::static_pointer_cast<ui::View>(title_), std::static_pointer_cast<ui::View>(detail_),
          std::static_pointer_cast<ui::View>(button_), badge_}) {
      addSubview(v);
    }
  }
  void layoutSubviews() override {
    const double w = bounds().width();
    title_->setFrame({12, 4, w - 100, 20});
    detail_->setFrame({12, 24, w - 100, 16});
    button_->setFrame({w - 80, 8, 56, 28});
    badge_->setFrame({w - 18, 6, 8, 8});
  }

 private:
  std::shared_ptr<ui::Label> title_, detail_;
  std::shared_ptr<ui::Button> button_;
  std::shared_ptr<ui::View> badge_;
};

std::shared_ptr<ui::View> makeScreen() {
  auto root = ui::View::make({0, 0, 375, 667});
  root->setBackgroundColor(gfx::Color::whiteColor());
  for (int i = 0; i < 40; ++i) {
    auto row = std::make_shared<RowView>(i);
    row->setFrame({0, i * 44.0, 375, 44});
    row->setCornerRadius(6);
    root->addSubview(row);
  }
  return root;
}

void relayout(ui::View& view) {
  view.setNeedsLayout();
  view.layoutIfNeeded();
  for (const auto& sub : view.subviews())
    relayout(*sub);
}

void BM_LayoutScreen(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  auto screen = makeScreen();
  for (auto _ : state)
    relayout(*screen);
}
BENCHMARK(BM_LayoutScreen);

void BM_DrawScreenAt2x(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  auto screen = makeScreen();
  relayout(*screen);
  gfx::ImageContext context({375, 667}, 2.0, true);
  for (auto _ : state) {
    context.canvas().save();
    screen->render(context.canvas());
    context.canvas().restore();
  }
}
BENCHMARK(BM_DrawScreenAt2x)->Unit(benchmark::kMillisecond);

// Texts from outside (a room title, a topic name, a field of the app index) can be of any
// length. These measure what one layout and one frame of such a text cost: what the first
// draw of a screen holding it pays on the main thread.
std::string longText(size_t characters) {
  // Chinese and Latin words with spaces, so that wrapping has places to break.
  static const std::u32string kPattern = U"直播间标题 Live room title 今天 ";
  std::string out;
  for (size_t i = 0; i < characters; ++i) {
    const char32_t c = kPattern[i % kPattern.size()];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Measures as a screen's layout does, then draws into a 2x canvas the size of the label.
void layoutAndDraw(benchmark::State& state, ui::View& view, gfx::Size fit) {
  gfx::ImageContext context(view.bounds().size, 2.0, true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.sizeThatFits(fit));
    context.canvas().save();
    view.render(context.canvas());
    context.canvas().restore();
  }
}

void BM_LongLabelOneLine(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  auto label = std::make_shared<ui::Label>(gfx::Rect{0, 0, 375, 24});
  label->setText(longText(static_cast<size_t>(state.range(0))));
  layoutAndDraw(state, *label, {0, 0});
}
BENCHMARK(BM_LongLabelOneLine)->Arg(10000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_LongLabelWrapped(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  auto label = std::make_shared<ui::Label>(gfx::Rect{0, 0, 375, 667});
  label->setNumberOfLines(0);
  label->setText(longText(static_cast<size_t>(state.range(0))));
  layoutAndDraw(state, *label, {375, 0});
}
BENCHMARK(BM_LongLabelWrapped)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_MarqueeLongTitle(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  auto marquee = std::make_shared<ui::MarqueeLabel>(gfx::Rect{0, 0, 200, 30});
  marquee->setFadeLength(10);
  marquee->setText(longText(static_cast<size_t>(state.range(0))));
  layoutAndDraw(state, *marquee, {0, 0});
}
BENCHMARK(BM_MarqueeLongTitle)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
