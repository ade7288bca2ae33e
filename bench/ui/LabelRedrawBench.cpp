// Cost of drawing a gift-banner-like group again as it was, as the desktop window's sprites do
// at every frame while a count in the banner pops: three labels of 18-point bold Chinese and
// digits, one with a shadow, at the desktop window's scale. Drawn in place, the labels place the
// pixels they kept; drawn a 1/128 of a pixel off at every other frame, they rasterise their text
// each time, which is what every frame cost before labels kept their pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace {

constexpr double kScale = 1.464;

// `blur`: the shadow's blur radius in points (the banner's own shadows have none).
std::shared_ptr<ui::View> makeBanner(double blur) {
  auto banner = ui::View::make({0, 0, 300, 70});
  struct Line {
    const char* text;
    gfx::Rect frame;
    bool shadowed;
  };
  const Line lines[] = {
      {"主播小助手", {60, 4, 200, 22}, true},
      {"送出 玫瑰 x99", {60, 26, 200, 22}, false},
      {"连击 1314", {60, 46, 200, 22}, false},
  };
  for (const Line& line : lines) {
    auto label = std::make_shared<ui::Label>(line.frame);
    label->setFont(gfx::Font::boldSystemFont(18));
    label->setTextColor(gfx::Color::whiteColor());
    label->setText(line.text);
    if (line.shadowed)
      label->setShadow(gfx::Shadow{{1, 1}, blur, gfx::Color::blackColor()});
    banner->addSubview(label);
  }
  return banner;
}

void drawBanner(benchmark::State& state, bool moveBySubpixels) {
  base::RunLoop::main().bindToCurrentThread();
  auto banner = makeBanner(static_cast<double>(state.range(0)));
  gfx::ImageContext context({320, 90}, kScale);
  gfx::Canvas& canvas = context.canvas();
  int frame = 0;
  const uint64_t before = ui::Label::textDrawingsOnThisThread();
  for (auto _ : state) {
    canvas.save();
    canvas.clearRect({0, 0, 320, 90});
    const double off = moveBySubpixels && (frame++ % 2) ? 1.0 / 128 / kScale : 0;
    canvas.translate(10.3 + off, 9.7);
    banner->render(canvas);
    canvas.restore();
  }
  state.counters["rasterisations per drawing"] =
      double(ui::Label::textDrawingsOnThisThread() - before) / double(state.iterations());
}

void BM_BannerRedrawnInPlace(benchmark::State& state) {
  drawBanner(state, false);
}
BENCHMARK(BM_BannerRedrawnInPlace)->Arg(0)->Arg(3)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_BannerRedrawnRasterisingItsText(benchmark::State& state) {
  drawBanner(state, true);
}
BENCHMARK(BM_BannerRedrawnRasterisingItsText)
    ->Arg(0)
    ->Arg(3)
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
