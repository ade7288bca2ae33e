// Cost of drawing an image view that shows a large picture small, as gift icons, avatars and
// badges are shown: a 256x256 picture into 58x58 pixels of a 2x canvas, drawn again at the
// same place as a kept layer's or a banner's redrawing draws it.
//
// On the 8-core build machine (two cores, shared), a drawing on whole pixels / between them:
// 430 / 470 us while each drawing sampled the picture (a box filter Cairo runs without SIMD),
// 5 / 6 us once the view keeps it sampled for its place and only copies it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/ImageView.h"

namespace {

// Detail everywhere, so that no sampling shortcut applies.
gfx::ImagePtr picture() {
  constexpr int kSide = 256;
  std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 5 ^ x);
      p[2] = static_cast<uint8_t>((x + y) * 3);
      p[3] = static_cast<uint8_t>(x < 16 || y < 16 ? 128 : 255);
    }
  }
  return gfx::Image::fromRGBA(kSide, kSide, rgba);
}

// Draws the view at `origin` (points) 1000 times; the figure is the time of one drawing.
void drawAt(benchmark::State& state, gfx::Point origin) {
  base::RunLoop::main().bindToCurrentThread();
  auto view = std::make_shared<ui::ImageView>(gfx::Rect{origin.x, origin.y, 29, 29});
  view->setContentMode(ui::ContentMode::ScaleAspectFill);
  view->setImage(picture());
  gfx::ImageContext context({64, 64}, 2.0);
  for (auto _ : state) {
    context.canvas().save();
    view->render(context.canvas());
    context.canvas().restore();
  }
}

void BM_ImageViewShrinkOnWholePixels(benchmark::State& state) {
  drawAt(state, {1, 1});
}
BENCHMARK(BM_ImageViewShrinkOnWholePixels)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ImageViewShrinkBetweenPixels(benchmark::State& state) {
  drawAt(state, {1.3, 1.7});
}
BENCHMARK(BM_ImageViewShrinkBetweenPixels)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
