#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/host/Compositor.h"
#include "platform/host/SoftwareTarget.h"
#include "platform/host/TileCoverage.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// The live room as the window composes it on the CPU, at the size of a 1280x1024 desktop's
// window (549x976): a new preview picture (480x860) at every showing, under the room's layer
// (its top bar and the shaded bottom with its buttons) and as many flying comments as a crowd of
// 20 events a second keeps on the screen (36, outlined text at the overlay's opacity), each two
// pixels further at each showing.
class LiveRoom {
 public:
  static constexpr int kWidth = 549, kHeight = 976, kPreviewWidth = 480, kPreviewHeight = 860;
  static constexpr int kComments = 36;

  LiveRoom()
      : window_(size_t(kWidth) * kHeight),
        target_(
            [this] {
              return host::PixelFrame{pixels(), kWidth * 4, kWidth, kHeight};
            },
            [](const std::vector<host::PixelRect>&) {}) {
    target_.resizeLayers(kWidth, kHeight);
    paintLayer();
    drawComments();
    y_.assign(size_t(kPreviewWidth) * kPreviewHeight, 90);
    u_.assign(size_t(kPreviewWidth / 2) * (kPreviewHeight / 2), 110);
    v_.assign(u_.size(), 150);
  }

  // One showing: a new picture, every comment moved.
  void show() {
    ++frame_;
    y_[size_t(frame_ % y_.size())] = uint8_t(frame_);
    target_.updateVideo(0, {kPreviewWidth, kPreviewHeight, y_.data(), u_.data(), v_.data(),
                            kPreviewWidth, kPreviewWidth / 2});
    const double fill = double(kWidth) / kPreviewWidth;
    const host::VideoQuad preview{
        0, gfx::Rect(0, 0, kPreviewWidth, kPreviewHeight),
        gfx::Rect(0, (kHeight - kPreviewHeight * fill) / 2, kWidth, kPreviewHeight * fill),
        gfx::Rect(0, 0, kWidth, kHeight)};
    // The comments under the layer, as the room's tree has them; the new picture changes all
    // of the window.
    std::vector<host::ShownItem> items;
    for (int i = 0; i < kComments; ++i) {
      const int x = kWidth - int((frame_ * 2 + i * 97) % (kWidth + commentWidth_));
      items.push_back(host::ShownItem::ofSprite(
          {uint64_t(i + 1), x, 90 + (i % 12) * 40 + (i / 12) * 8, {0, 0, kWidth, kHeight}, 0.8}));
    }
    items.push_back(host::ShownItem::ofLayer(0));
    target_.show({preview}, items, gfx::Region(gfx::Rect(0, 0, kWidth, kHeight)));
  }

 private:
  uint8_t* pixels() { return reinterpret_cast<uint8_t*>(window_.data()); }

  void paintLayer() {
    gfx::Canvas& c = layer_.canvas();
    c.setFillColor(gfx::Color::blackColor().withAlpha(0.4));
    c.fillRect({60, 30, 420, 40});
    const gfx::GradientStop shade[] = {{0, gfx::Color::blackColor().withAlpha(0)},
                                       {1, gfx::Color::blackColor().withAlpha(0.5)}};
    c.drawLinearGradient(shade, {0, kHeight - 130.0}, {0, double(kHeight)});
    c.setStrokeColor(gfx::Color::whiteColor());
    c.setLineWidth(2);
    for (int i = 0; i < 6; ++i)
      c.stroke(gfx::Path::ellipse({15 + i * 90.0, kHeight - 70.0, 56, 56}));
    c.flush();
    cairo_surface_t* surface = c.targetSurface();
    const auto* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    host::TileCoverage tiles;
    tiles.reset(kWidth, kHeight);
    tiles.mark(reinterpret_cast<const uint32_t*>(pixels), stride / 4, {0, 0, kWidth, kHeight});
    target_.updateLayer(0, gfx::Region(gfx::Rect(0, 0, kWidth, kHeight)), pixels, stride, tiles);
  }

  void drawComments() {
    gfx::TextLayout layout("主播好厉害！666 今天的直播太精彩了", gfx::Font::systemFont(16));
    const gfx::Size size = layout.size();
    commentWidth_ = int(std::ceil(size.width)) + 4;
    const int height = int(std::ceil(size.height)) + 4;
    gfx::TextDrawOptions options;
    options.mode = gfx::TextDrawMode::StrokeThenFill;
    options.strokeColor = gfx::Color::blackColor();
    options.fillColor = gfx::Color::whiteColor();
    for (int i = 0; i < kComments; ++i) {
      comments_[size_t(i)].assign(size_t(commentWidth_) * size_t(height), 0);
      uint32_t* memory = comments_[size_t(i)].data();
      cairo_surface_t* surface = cairo_image_surface_create_for_data(
          reinterpret_cast<uint8_t*>(memory), CAIRO_FORMAT_ARGB32, commentWidth_, height,
          commentWidth_ * 4);
      {
        gfx::Canvas canvas(surface, 1);
        canvas.setLineWidth(2);
        layout.draw(canvas, {2, 2}, options);
      }
      cairo_surface_flush(surface);
      cairo_surface_destroy(surface);
      target_.updateSprite(uint64_t(i + 1), commentWidth_, height,
                           reinterpret_cast<const uint8_t*>(memory), commentWidth_ * 4,
                           {0, 0, commentWidth_, height});
    }
  }

  std::vector<uint32_t> window_;
  // The layer's and the comments' pixels, kept here as the compositor keeps them.
  gfx::ImageContext layer_{{double(kWidth), double(kHeight)}, 1};
  std::vector<std::vector<uint32_t>> comments_{size_t(kComments)};
  host::SoftwareTarget target_;
  std::vector<uint8_t> y_, u_, v_;
  int commentWidth_ = 0;
  int frame_ = 0;
};

// What a showing of the live room costs the window's thread: the preview converted, scaled,
// and the comments and the layer blended over it.
void BM_ShowLiveRoom(benchmark::State& state) {
  LiveRoom room;
  for (auto _ : state)
    room.show();
}
BENCHMARK(BM_ShowLiveRoom)->Unit(benchmark::kMicrosecond);

// What handing a layer drawn anew to the CPU target costs: the target blends only the squares
// that hold anything, and the compositor found which as it drew them, so the target takes that
// with the pixels instead of reading all of them again. The room's layer, all of it changed.
void BM_HandOverAWholeLayer(benchmark::State& state) {
  constexpr int kWidth = LiveRoom::kWidth, kHeight = LiveRoom::kHeight;
  gfx::ImageContext layer{{double(kWidth), double(kHeight)}, 1};
  layer.canvas().setFillColor(gfx::Color::blackColor().withAlpha(0.4));
  layer.canvas().fillRect({60, 30, 420, 40});
  layer.canvas().fillRect({0, kHeight - 130.0, double(kWidth), 130});
  layer.canvas().flush();
  cairo_surface_t* surface = layer.canvas().targetSurface();
  const auto* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  host::TileCoverage tiles;
  tiles.reset(kWidth, kHeight);
  tiles.mark(reinterpret_cast<const uint32_t*>(pixels), stride / 4, {0, 0, kWidth, kHeight});
  std::vector<uint32_t> window(size_t(kWidth) * kHeight);
  host::SoftwareTarget target(
      [&] {
        return host::PixelFrame{reinterpret_cast<uint8_t*>(window.data()), kWidth * 4, kWidth,
                                kHeight};
      },
      [](const std::vector<host::PixelRect>&) {});
  target.resizeLayers(kWidth, kHeight);
  const gfx::Region whole(gfx::Rect(0, 0, kWidth, kHeight));
  for (auto _ : state)
    target.updateLayer(0, whole, pixels, stride, tiles);
}
BENCHMARK(BM_HandOverAWholeLayer)->Unit(benchmark::kMicrosecond);

// What a change of a layer costs the window's thread, drawn by the compositor and shown by the
// CPU target, at the size of a 1280x1024 desktop's window: a panel over the lower third of the
// room (a translucent sheet with rows on it) changes its colour at every showing, so that much
// of the layer is cleared, drawn again, looked at for which of its squares hold anything and
// blended over the picture.
void BM_ComposeALayerChange(benchmark::State& state) {
  constexpr int kWindowWidth = 549, kWindowHeight = 976;
  base::ScopedManualClock clock;
  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  const gfx::Rect bounds = window->bounds();
  auto panel = ui::View::make({0, bounds.height() * 2 / 3, bounds.width(), bounds.height() / 3});
  for (int row = 0; row < 6; ++row) {
    auto line = ui::View::make({16, 12 + row * 34.0, bounds.width() - 32, 24});
    line->setBackgroundColor(gfx::Color(1, 1, 1, 0.2));
    line->setCornerRadius(6);
    panel->addSubview(line);
  }
  window->addSubview(panel);
  std::vector<uint32_t> pixels(size_t(kWindowWidth) * kWindowHeight);
  host::SoftwareTarget target(
      [&] {
        return host::PixelFrame{reinterpret_cast<uint8_t*>(pixels.data()), kWindowWidth * 4,
                                kWindowWidth, kWindowHeight};
      },
      [](const std::vector<host::PixelRect>&) {});
  host::Compositor compositor(target);
  const double scale = kWindowWidth / bounds.width();
  compositor.compose(*window, scale);
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    panel->setBackgroundColor(gfx::Color(0, 0, 0, dark ? 0.6 : 0.5));
    compositor.compose(*window, scale);
  }
  state.counters["layerPlacesPerShowing"] =
      double(compositor.layerUpdates()) / double(state.iterations() + 1);
}
BENCHMARK(BM_ComposeALayerChange)->Unit(benchmark::kMicrosecond);

}  // namespace
