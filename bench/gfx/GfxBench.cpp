/*
 * Micro-benchmarks of the text, image and shape primitives behind the danmaku pages: measuring one
 * comment's text, drawing it outlined, decoding a PNG at two sizes and filling a shadowed rounded
 * card. Each case builds its font, layout, context or encoded bytes before the timed loop, so only
 * the call inside the loop is measured.
 */
#include <benchmark/benchmark.h>

#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"

namespace {

// A flying comment is measured once and drawn as an outlined label.
void BM_MeasureComment(benchmark::State& state) {
  const gfx::FontPtr font = gfx::Font::systemFont(16);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gfx::TextLayout::measure("主播好厉害！666 今天的直播太精彩了", font));
  }
}
BENCHMARK(BM_MeasureComment);

void BM_DrawOutlinedComment(benchmark::State& state) {
  gfx::TextLayout layout("主播好厉害！666 今天的直播太精彩了", gfx::Font::systemFont(16));
  const gfx::Size size = layout.size();
  // The text is drawn at {2, 2} with a line width of 2, so the context has 2 points of margin on
  // each side of the measured size.
  gfx::ImageContext context({size.width + 4, size.height + 4}, 2);
  gfx::TextDrawOptions options;
  options.mode = gfx::TextDrawMode::StrokeThenFill;
  options.strokeColor = gfx::Color::blackColor();
  options.fillColor = gfx::Color::whiteColor();
  context.canvas().setLineWidth(2);
  for (auto _ : state) {
    layout.draw(context.canvas(), {2, 2}, options);
  }
}
BENCHMARK(BM_DrawOutlinedComment);

void BM_DecodePng(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  // The gradient gives every row and column different pixels, so the encoded PNG is not a
  // trivially compressed flat colour.
  gfx::ImagePtr image =
      gfx::ImageContext::draw({double(side), double(side)}, 1, [&](gfx::Canvas& c) {
        const gfx::GradientStop stops[] = {{0, gfx::Color::redColor()},
                                           {1, gfx::Color::blueColor()}};
        c.drawLinearGradient(stops, {0, 0}, {double(side), double(side)});
      });
  const std::vector<uint8_t> png = image->encodePNG();
  for (auto _ : state) {
    benchmark::DoNotOptimize(gfx::Image::decode(png));
  }
  // Throughput counts encoded bytes, so the 64 and 512 cases are compared by compressed input
  // size, not pixel count.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}
BENCHMARK(BM_DecodePng)->Arg(64)->Arg(512);

void BM_ShadowedRoundedRect(benchmark::State& state) {
  gfx::ImageContext context({375, 667}, 2);
  gfx::Canvas& c = context.canvas();
  // The shadow is set once on the canvas and applies to every fill in the loop.
  c.setShadow({0, 2}, 6, gfx::Color::blackColor().withAlpha(0.4));
  const gfx::Path card = gfx::Path::roundedRect({20, 200, 335, 200}, 10);
  for (auto _ : state) {
    c.fill(card);
  }
}
BENCHMARK(BM_ShadowedRoundedRect);

}  // namespace
