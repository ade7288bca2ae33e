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
    for (auto& v : {std::static_pointer_cast<ui::View>(title_),
                    std::static_pointer_cast<ui::View>(detail_),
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
  for (const auto& sub : view.subviews()) relayout(*sub);
}

void BM_LayoutScreen(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  auto screen = makeScreen();
  for (auto _ : state) relayout(*screen);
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

}  // namespace
