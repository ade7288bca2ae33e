#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/host/Compositor.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Limited-range BT.601, as the display converts the camera's pictures.
Rgb toRgb(int y, int u, int v) {
  const double c = 1.164 * (y - 16);
  const auto clamp = [](double x) { return std::clamp(static_cast<int>(std::lround(x)), 0, 255); };
  return {clamp(c + 1.596 * (v - 128)), clamp(c - 0.392 * (u - 128) - 0.813 * (v - 128)),
          clamp(c + 2.017 * (u - 128))};
}

// A display in memory: keeps what it is handed and composes it as the window's renderer does
// (black, the videos sampled at pixel centres, then the layers and sprites in their order,
// blended as premultiplied), but only within the places the compositor says changed: a change
// left out of them keeps the screen as it was, and then differs from the snapshot. Layers
// start as noise, so a place never handed over shows.
class MemoryDisplay : public host::CompositorTarget {
 public:
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
  };
  // Pixels of a layer or sprite: copied as taken, or read where the compositor keeps them.
  struct Held {
    int width = 0, height = 0;
    std::vector<uint32_t> copy;
    const uint8_t* pixels = nullptr;
    int stride = 0;
    uint32_t at(int x, int y, bool inPlace) const {
      if (!inPlace)
        return copy[size_t(y) * size_t(width) + size_t(x)];
      uint32_t p;
      std::memcpy(&p, pixels + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
      return p;
    }
  };
  // Reads the pixels of layers and sprites where the compositor keeps them at each showing,
  // rather than copying them as it takes them.
  bool readsInPlace = false;
  int width = 0, height = 0;
  std::map<size_t, Held> layers;
  std::vector<Picture> pictures;
  std::vector<Rgb> screen;
  std::vector<host::PixelRect> places;
  std::map<size_t, std::vector<host::PixelRect>> placesOfLayer;
  int videoUpdates = 0;
  int shows = 0;
  std::vector<host::ShownItem> shownItems;

  bool resizeLayers(int w, int h) override {
    width = w;
    height = h;
    layers.clear();
    screen.clear();
    return true;
  }
  void updateLayer(size_t index,
                   const gfx::Region& changed,
                   const uint8_t* pixels,
                   int stride,
                   const host::TileCoverage& /*tiles*/) override {
    Held& layer = layers[index];
    if (layer.copy.empty())
      layer = {width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0xff00ff00u)};
    layer.pixels = pixels;
    layer.stride = stride;
    for (const auto& rect : changed.rects()) {
      const host::PixelRect r{int(rect.x()), int(rect.y()), int(rect.width()), int(rect.height())};
      EXPECT_EQ(gfx::Rect(r.x, r.y, r.width, r.height), rect) << "on whole pixels";
      places.push_back(r);
      placesOfLayer[index].push_back(r);
      for (int row = 0; row < r.height; ++row)
        std::memcpy(&layer.copy[size_t(r.y + row) * size_t(width) + size_t(r.x)],
                    pixels + size_t(r.y + row) * size_t(stride) + size_t(r.x) * 4,
                    size_t(r.width) * 4);
    }
  }
  void dropLayer(size_t index) override { layers.erase(index); }
  bool updateVideo(size_t slot, const ui::VideoPlanes& p) override {
    ++videoUpdates;
    if (pictures.size() <= slot)
      pictures.resize(slot + 1);
    Picture& pic = pictures[slot];
    pic.width = p.width;
    pic.height = p.height;
    pic.y.resize(size_t(p.width) * size_t(p.height));
    pic.u.resize(size_t(p.width / 2) * size_t(p.height / 2));
    pic.v.resize(pic.u.size());
    for (int row = 0; row < p.height; ++row)
      std::memcpy(&pic.y[size_t(row) * size_t(p.width)], p.y + size_t(row) * size_t(p.strideY),
                  size_t(p.width));
    for (int row = 0; row < p.height / 2; ++row) {
      std::memcpy(&pic.u[size_t(row) * size_t(p.width / 2)], p.u + size_t(row) * size_t(p.strideUV),
                  size_t(p.width / 2));
      std::memcpy(&pic.v[size_t(row) * size_t(p.width / 2)], p.v + size_t(row) * size_t(p.strideUV),
                  size_t(p.width / 2));
    }
    return true;
  }
  std::map<uint64_t, Held> sprites;
  int spriteUpdates = 0;

  // Copies only `changed` of a sprite it holds at this size: a change the compositor leaves out
  // keeps the pixels from before, and the screen then differs from the snapshot.
  bool updateSprite(uint64_t id,
                    int w,
                    int h,
                    const uint8_t* pixels,
                    int stride,
                    const host::PixelRect& changed) override {
    ++spriteUpdates;
    Held& sprite = sprites[id];
    host::PixelRect part = changed;
    if (sprite.width != w || sprite.height != h) {
      sprite = {w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0x80ff00ffu)};
      part = {0, 0, w, h};
    }
    sprite.pixels = pixels;
    sprite.stride = stride;
    for (int row = part.y; row < part.y + part.height; ++row)
      std::memcpy(&sprite.copy[size_t(row) * size_t(w) + size_t(part.x)],
                  pixels + size_t(row) * size_t(stride) + size_t(part.x) * 4,
                  size_t(part.width) * 4);
    return true;
  }
  std::vector<const uint8_t*> droppedMemory;
  void dropSprite(uint64_t id) override {
    auto it = sprites.find(id);
    if (it != sprites.end())
      droppedMemory.push_back(it->second.pixels);
    sprites.erase(id);
  }
  // Blends premultiplied `p`, its every channel scaled by `alpha`, over `s`.
  static void blend(Rgb& s, uint32_t p, double alpha) {
    const auto scaled = [&](uint32_t c) { return int(std::lround(c * alpha)); };
    const int a = scaled(p >> 24);
    s.r = scaled((p >> 16) & 0xff) + (s.r * (255 - a) + 127) / 255;
    s.g = scaled((p >> 8) & 0xff) + (s.g * (255 - a) + 127) / 255;
    s.b = scaled(p & 0xff) + (s.b * (255 - a) + 127) / 255;
  }
  void show(const std::vector<host::VideoQuad>& quads,
            const std::vector<host::ShownItem>& items,
            const gfx::Region& changed) override {
    ++shows;
    shownItems = items;
    std::vector<Rgb> next(size_t(width) * size_t(height), Rgb{});
    for (const auto& q : quads) {
      const Picture& pic = pictures.at(q.slot);
      const gfx::Rect area = q.destination.intersection(q.clip);
      for (int y = int(std::floor(area.minY())); y < int(std::ceil(area.maxY())); ++y) {
        for (int x = int(std::floor(area.minX())); x < int(std::ceil(area.maxX())); ++x) {
          if (!area.contains({x + 0.5, y + 0.5}) || x < 0 || y < 0 || x >= width || y >= height)
            continue;
          const double px = q.source.x() + (x + 0.5 - q.destination.x()) * q.source.width() /
                                               q.destination.width();
          const double py = q.source.y() + (y + 0.5 - q.destination.y()) * q.source.height() /
                                               q.destination.height();
          const int sx = std::clamp(int(px), 0, pic.width - 1);
          const int sy = std::clamp(int(py), 0, pic.height - 1);
          const size_t c = size_t(sy / 2) * size_t(pic.width / 2) + size_t(sx / 2);
          next[size_t(y) * size_t(width) + size_t(x)] =
              toRgb(pic.y[size_t(sy) * size_t(pic.width) + size_t(sx)], pic.u[c], pic.v[c]);
        }
      }
    }
    for (const auto& item : items) {
      if (item.kind == host::ShownItem::Kind::Layer) {
        const Held& layer = layers.at(item.layer);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            blend(next[size_t(y) * size_t(width) + size_t(x)], layer.at(x, y, readsInPlace), 1);
        continue;
      }
      const host::SpriteQuad& q = item.sprite;
      const Held& sprite = sprites.at(q.id);
      const int y1 = std::min({q.y + sprite.height, q.clip.y + q.clip.height, height});
      const int x1 = std::min({q.x + sprite.width, q.clip.x + q.clip.width, width});
      for (int y = std::max({q.y, q.clip.y, 0}); y < y1; ++y) {
        for (int x = std::max({q.x, q.clip.x, 0}); x < x1; ++x)
          blend(next[size_t(y) * size_t(width) + size_t(x)],
                sprite.at(x - q.x, y - q.y, readsInPlace), q.alpha);
      }
    }
    // Only what the compositor says changed reaches the screen.
    if (screen.size() != next.size()) {
      EXPECT_EQ(changed, gfx::Region(gfx::Rect(0, 0, width, height)))
          << "all of it at the first showing";
      screen = next;
      return;
    }
    for (const auto& r : changed.rects()) {
      for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x)
          screen[size_t(y) * size_t(width) + size_t(x)] =
              next[size_t(y) * size_t(width) + size_t(x)];
    }
  }
  int placesArea(size_t from) const {
    int a = 0;
    for (size_t i = from; i < places.size(); ++i)
      a += places[i].width * places[i].height;
    return a;
  }
};

// A camera stand-in: a picture whose left half is one colour and right half another, and that
// counts how often its planes were asked for.
class HalvesVideo : public ui::VideoView {
 public:
  using ui::VideoView::VideoView;
  static constexpr int kWidth = 64, kHeight = 32;
  mutable int planesAsked = 0;

  void arrive(uint8_t leftY, uint8_t rightY) {
    y_.assign(kWidth * kHeight, 0);
    for (int row = 0; row < kHeight; ++row) {
      std::fill_n(&y_[size_t(row * kWidth)], kWidth / 2, leftY);
      std::fill_n(&y_[size_t(row * kWidth + kWidth / 2)], kWidth / 2, rightY);
    }
    u_.assign((kWidth / 2) * (kHeight / 2), 90);
    v_.assign(u_.size(), 200);
    pictureArrived();
  }
  std::shared_ptr<const ui::VideoPlanes> picture() const override {
    ++planesAsked;
    if (y_.empty())
      return nullptr;
    return std::make_shared<ui::VideoPlanes>(
        ui::VideoPlanes{kWidth, kHeight, y_.data(), u_.data(), v_.data(), kWidth, kWidth / 2});
  }

 protected:
  // Pictures taken draw the same colours, each picture pixel a square block.
  void drawPicture(gfx::Canvas& canvas) override {
    if (y_.empty())
      return;
    const auto placed = place({kWidth, kHeight}, bounds(), fillsBounds());
    const double s = placed.destination.width() / placed.source.width();
    canvas.save();
    canvas.clipToRect(placed.destination);
    for (int half = 0; half < 2; ++half) {
      const Rgb c = toRgb(y_[size_t(half * kWidth / 2)], u_[0], v_[0]);
      canvas.setFillColor(gfx::Color(c.r / 255.0, c.g / 255.0, c.b / 255.0));
      const double x0 = placed.destination.x() + (half * kWidth / 2 - placed.source.x()) * s;
      canvas.fillRect(
          {x0, placed.destination.y() - placed.source.y() * s, kWidth / 2 * s, kHeight * s});
    }
    canvas.restore();
  }

 private:
  std::vector<uint8_t> y_, u_, v_;
};

class CompositorTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  MemoryDisplay display;
  host::Compositor compositor{display};
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(gfx::Rect(0, 0, 100, 80));
  std::shared_ptr<ui::View> root = ui::View::make({0, 0, 100, 80});
  std::shared_ptr<HalvesVideo> video = std::make_shared<HalvesVideo>(gfx::Rect(10, 10, 60, 40));
  static constexpr double kScale = 2;

  void SetUp() override {
    root->setBackgroundColor(gfx::Color(0.2, 0.3, 0.4));
    root->addSubview(video);
    window->addSubview(root);
    video->arrive(60, 180);
    compose();
  }
  bool compose() {
    base::RunLoop::main().runPending();
    return compositor.compose(*window, kScale);
  }
  // Composes for as long as the window asks for another showing (20 showings at most), as the
  // host does with nothing else moving; answers how many.
  int composeWhileAsked() {
    int showings = 0;
    while (showings < 20 && window->takeNeedsDisplay()) {
      ++showings;
      compose();
    }
    return showings;
  }
  // Pixels of the composed picture whose colour is off that of a picture taken.
  int pixelsOffTheSnapshot() {
    auto shot = window->snapshotImage(kScale);
    EXPECT_TRUE(shot);
    if (!shot)
      return -1;
    EXPECT_EQ(shot->pixelWidth(), display.width);
    EXPECT_EQ(shot->pixelHeight(), display.height);
    int off = 0;
    for (int y = 0; y < display.height; ++y) {
      for (int x = 0; x < display.width; ++x) {
        const gfx::Color c = shot->pixelAt(x, y);
        const Rgb& s = display.screen[size_t(y) * size_t(display.width) + size_t(x)];
        const double d = std::max({std::abs(c.red() * 255 - s.r), std::abs(c.green() * 255 - s.g),
                                   std::abs(c.blue() * 255 - s.b)});
        if (d > 3)
          ++off;
      }
    }
    return off;
  }
};

TEST_F(CompositorTest, TheComposedPictureIsThePictureTaken) {
  // Over the picture: a translucent card with a rounded border, half on it; an opaque badge
  // wholly on it; and, cut by a clipping view, the picture's right edge.
  auto card = ui::View::make({40, 30, 50, 40});
  card->setBackgroundColor(gfx::Color(1, 0, 0, 0.5));
  card->setCornerRadius(6);
  card->setBorderWidth(2);
  card->setBorderColor(gfx::Color::whiteColor());
  root->addSubview(card);
  auto badge = ui::View::make({15, 15, 10, 8});
  badge->setBackgroundColor(gfx::Color::greenColor());
  root->addSubview(badge);
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // After changes drawn only where they happened, and a new picture.
  card->setCenter({30, 60});
  badge->setAlpha(0.4);
  video->arrive(200, 30);
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // Cut by a view that clips, and filling a taller place (the picture cropped at its sides).
  auto clip = ui::View::make({0, 0, 50, 80});
  clip->setClipsToBounds(true);
  root->addSubview(clip);
  clip->addSubview(video);
  video->setFrame({5, 5, 60, 70});
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

TEST_F(CompositorTest, APictureIsHandedOverAsItIsAndRedrawsNoView) {
  const size_t placesBefore = display.places.size();
  const int uploads = display.videoUpdates;
  for (int frame = 0; frame < 25; ++frame) {
    video->arrive(uint8_t(60 + frame), 180);
    base::RunLoop::main().runPending();
    EXPECT_TRUE(window->needsDisplay());
    ASSERT_TRUE(compose());
  }
  EXPECT_EQ(display.places.size(), placesBefore) << "no view drawn for a picture";
  EXPECT_EQ(display.videoUpdates, uploads + 25);
  EXPECT_EQ(compositor.layersMade(), 1u) << "the layer is kept from frame to frame";
  EXPECT_FALSE(compose()) << "nothing new, nothing shown";
  EXPECT_EQ(display.videoUpdates, uploads + 25);
}

TEST_F(CompositorTest, AChangeHandsOverOnlyItsPlace) {
  auto label = ui::View::make({70, 60, 20, 10});
  root->addSubview(label);
  ASSERT_TRUE(compose());
  const size_t from = display.places.size();
  label->setBackgroundColor(gfx::Color::redColor());
  ASSERT_TRUE(compose());
  ASSERT_GT(display.places.size(), from);
  // (20 + margins) x (10 + margins) points at two pixels a point, far below the whole layer.
  EXPECT_LE(display.placesArea(from), (24 * 2 + 2) * (14 * 2 + 2));
  EXPECT_EQ(compositor.layersMade(), 1u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

TEST_F(CompositorTest, APictureUnderAnOpaqueScreenIsNeitherAskedForNorShown) {
  auto cover = ui::View::make({0, 0, 100, 80});
  cover->setBackgroundColor(gfx::Color::whiteColor());
  window->addSubview(cover);
  ASSERT_TRUE(compose());
  const int asked = video->planesAsked;
  const int uploads = display.videoUpdates;
  for (int frame = 0; frame < 10; ++frame) {
    video->arrive(uint8_t(100 + frame), 30);
    base::RunLoop::main().runPending();
    EXPECT_FALSE(window->needsDisplay()) << "a covered picture wakes nothing";
    EXPECT_FALSE(compose());
  }
  EXPECT_EQ(video->planesAsked, asked);
  EXPECT_EQ(display.videoUpdates, uploads);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // Uncovered, the newest picture shows at once.
  cover->removeFromSuperview();
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.videoUpdates, uploads + 1);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

TEST_F(CompositorTest, AnotherWindowOrSizeIsDrawnWhole) {
  auto other = std::make_shared<ui::Window>(gfx::Rect(0, 0, 100, 80));
  other->setBackgroundColor(gfx::Color::blueColor());
  compose();
  other->takeDirtyRects();  // as though it had been drawn elsewhere
  const size_t from = display.places.size();
  ASSERT_TRUE(compositor.compose(*other, kScale));
  EXPECT_EQ(display.placesArea(from), 200 * 160);
  window->setFrame({0, 0, 80, 100});
  ASSERT_TRUE(compose());
  EXPECT_EQ(compositor.layersMade(), 2u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

}  // namespace

// A flying comment stand-in: translucent pixels of its own, with a mark on them.
std::shared_ptr<ui::View> floatingCard(const gfx::Rect& frame) {
  auto card = ui::View::make(frame);
  card->setBackgroundColor(gfx::Color(1, 1, 0, 0.6));
  auto mark = ui::View::make({2, 2, 4, 3});
  mark->setBackgroundColor(gfx::Color::blueColor());
  card->addSubview(mark);
  card->setFloatsOverVideo(true);
  return card;
}

// Floating views, shown by a target that copies the pixels as it takes them or reads them where
// the compositor keeps them.
class CompositorFloatingTest : public CompositorTest, public ::testing::WithParamInterface<bool> {
 protected:
  CompositorFloatingTest() { display.readsInPlace = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(EitherWay,
                         CompositorFloatingTest,
                         ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "ReadInPlace" : "Copied";
                         });

TEST_P(CompositorFloatingTest, AFloatingViewMovesAndFadesWithoutRedrawingAnything) {
  auto card = floatingCard({12, 12, 20, 10});
  root->addSubview(card);
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.sprites.size(), 1u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  const size_t places = display.places.size();
  const int drawn = display.spriteUpdates;
  for (int step = 1; step <= 10; ++step) {
    card->setCenter({22.0 + 3 * step, 17});
    card->setAlpha(1 - 0.05 * step);
    ASSERT_TRUE(compose());
    EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "step " << step;
  }
  EXPECT_EQ(display.places.size(), places) << "the layer is not drawn again";
  EXPECT_EQ(display.spriteUpdates, drawn) << "nor is the card's picture";

  // Flown by an animation frame by frame, as comments fly (two points a frame): the same.
  ui::View::animate(1.0, 0, ui::AnimationOptions::CurveLinear, [&] {
    card->setCenter({52, 37});
    card->setAlpha(1);
  });
  for (int frame = 1; frame <= 10; ++frame) {
    clock.advance(0.1);
    ASSERT_TRUE(compose());
    EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "frame " << frame;
  }
  EXPECT_EQ(card->presentationCenter().y, 37);
  EXPECT_EQ(display.places.size(), places) << "an animation draws no layer";
  EXPECT_EQ(display.spriteUpdates, drawn) << "nor the card's picture";

  // What it shows changes: its picture alone is drawn again.
  card->subviews()[0]->setBackgroundColor(gfx::Color::redColor());
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.spriteUpdates, drawn + 1);
  EXPECT_EQ(display.places.size(), places);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // Gone, it shows no more.
  card->removeFromSuperview();
  ASSERT_TRUE(compose());
  EXPECT_TRUE(display.sprites.empty());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

TEST_P(CompositorFloatingTest, AFloatingViewIsDrawnAgainOnlyWhereItChanged) {
  // A gift banner stand-in: a card with a turned holder whose count pops frame by frame, all
  // within the card's own place.
  auto card = floatingCard({12, 12, 56, 30});
  auto holder = ui::View::make({34, 9, 16, 12});
  holder->setTransform(gfx::AffineTransform::rotation(-0.2));
  auto count = ui::View::make({0, 3, 10, 6});
  count->setBackgroundColor(gfx::Color::greenColor());
  holder->addSubview(count);
  card->addSubview(holder);
  root->addSubview(card);
  ASSERT_TRUE(compose());
  const uint64_t whole = compositor.spritePixelsDrawn();
  ASSERT_GT(whole, 0u);
  count->addAnimation("pop", ui::LayerAnimation::scaleKeyframes({1.0, 1.5, 0.8, 1.0}, 0.3));
  for (int frame = 1; frame <= 6; ++frame) {
    const uint64_t before = compositor.spritePixelsDrawn();
    clock.advance(0.05);
    ASSERT_TRUE(compose());
    EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "frame " << frame;
    EXPECT_LT(compositor.spritePixelsDrawn() - before, whole / 3) << "frame " << frame;
  }

  // A part hidden and shown again: that part.
  for (const bool hidden : {true, false}) {
    const uint64_t before = compositor.spritePixelsDrawn();
    holder->setHidden(hidden);
    ASSERT_TRUE(compose());
    EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "hidden " << hidden;
    EXPECT_LT(compositor.spritePixelsDrawn() - before, whole / 3) << "hidden " << hidden;
  }

  // A pop that reaches past the card's own place: drawn whole only while it grows past the
  // place held (the pop's first two frames), then again only where it changes, on the same
  // pixels; back at rest the larger place is kept.
  holder->setCenter({42, 5});
  ASSERT_TRUE(compose());
  count->addAnimation("pop", ui::LayerAnimation::scaleKeyframes({1.0, 1.5, 0.8, 1.0}, 0.3));
  int wholeAgain = 0;
  for (int frame = 1; frame <= 6; ++frame) {
    const uint64_t before = compositor.spritePixelsDrawn();
    clock.advance(0.05);
    ASSERT_TRUE(compose());
    EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "frame " << frame;
    if (compositor.spritePixelsDrawn() - before >= whole)
      ++wholeAgain;
  }
  EXPECT_EQ(wholeAgain, 2);

  // The card itself changes: all of it again.
  const uint64_t before = compositor.spritePixelsDrawn();
  card->setBackgroundColor(gfx::Color(0, 1, 1, 0.6));
  ASSERT_TRUE(compose());
  EXPECT_GE(compositor.spritePixelsDrawn() - before, whole);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

TEST_P(CompositorFloatingTest, AMovingFloatingViewWhoseCountPopsIsDrawnAgainOnlyWhereItChanged) {
  // A gift banner sliding in while its count pops: it lies off whole pixels at every frame,
  // yet only what changed is drawn again until it comes to rest, then all of it once, on the
  // pixels a picture taken has.
  auto card = floatingCard({12.3, 12, 56, 30});
  auto count = ui::View::make({40, 10, 10, 6});
  count->setBackgroundColor(gfx::Color::greenColor());
  card->addSubview(count);
  root->addSubview(card);
  ASSERT_TRUE(compose());
  const uint64_t whole = compositor.spritePixelsDrawn();
  ASSERT_GT(whole, 0u);
  ui::View::animate(0.6, 0, ui::AnimationOptions::CurveLinear, [&] {
    card->setCenter({card->center().x + 7.3, card->center().y});
  });
  count->addAnimation("pop", ui::LayerAnimation::scaleKeyframes({1.0, 1.5, 0.8, 1.0}, 0.6));
  for (int frame = 1; frame <= 12; ++frame) {
    const uint64_t before = compositor.spritePixelsDrawn();
    clock.advance(0.05);
    ASSERT_TRUE(compose());
    EXPECT_LT(compositor.spritePixelsDrawn() - before, whole / 3) << "frame " << frame;
  }
  // Still for a few showings before it is at rest; the window asks for each meanwhile, so the
  // drawing comes with nothing else moving.
  const uint64_t before = compositor.spritePixelsDrawn();
  const int showings = composeWhileAsked();
  EXPECT_GT(showings, 1) << "drawn anew at once";
  EXPECT_LT(showings, 10) << "never at rest";
  EXPECT_GE(compositor.spritePixelsDrawn() - before, whole) << "drawn anew where it rests";
  EXPECT_LT(compositor.spritePixelsDrawn() - before, 2 * whole) << "and once";
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

TEST_P(CompositorFloatingTest, AFloatingViewPushedOnBeforeItSettlesIsDrawnAnewOnlyWhereItStays) {
  // A gift row that each new gift pushes up a row: it stops for a showing or two between
  // pushes, each stop off whole pixels, and is drawn anew only where it stays.
  auto row = floatingCard({12, 40.3, 56, 14});
  root->addSubview(row);
  ASSERT_TRUE(compose());
  const uint64_t whole = compositor.spritePixelsDrawn();
  const int drawn = display.spriteUpdates;
  for (int push = 1; push <= 3; ++push) {
    ui::View::animate(0.2, 0, ui::AnimationOptions::CurveLinear, [&] {
      row->setCenter({row->center().x, row->center().y - 8.3});
    });
    for (int frame = 1; frame <= 6; ++frame) {
      clock.advance(0.05);
      compose();
    }
    EXPECT_EQ(display.spriteUpdates, drawn) << "push " << push;
  }
  EXPECT_LT(composeWhileAsked(), 10) << "never at rest";
  EXPECT_EQ(display.spriteUpdates, drawn + 1);
  EXPECT_GE(compositor.spritePixelsDrawn(), 2 * whole);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  EXPECT_FALSE(compose()) << "at rest, nothing more to show";
}

TEST_P(CompositorFloatingTest, AFloatingViewThatCannotBePlacedIsDrawnInThePicture) {
  // Turned, or inside a rounded clip: each drawn as any view is, and shown right.
  auto turned = floatingCard({12, 12, 20, 10});
  root->addSubview(turned);
  turned->setTransform(gfx::AffineTransform::rotation(0.3));
  auto holder = ui::View::make({30, 30, 30, 20});
  holder->setClipsToBounds(true);
  holder->setCornerRadius(5);
  root->addSubview(holder);
  holder->addSubview(floatingCard({-5, -2, 20, 10}));
  ASSERT_TRUE(compose());
  EXPECT_TRUE(display.sprites.empty());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // Turned back, it is placed again; under an opaque cover it is not placed at all.
  turned->setTransform({});
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.sprites.size(), 1u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  auto cover = ui::View::make({0, 0, 100, 80});
  cover->setBackgroundColor(gfx::Color::whiteColor());
  window->addSubview(cover);
  ASSERT_TRUE(compose());
  EXPECT_TRUE(display.sprites.empty());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

// The tree's order: a plain panel under a floating card, a bar over it. Each is shown where the
// tree puts it, the card between two layers, and moves by its place alone.
TEST_P(CompositorFloatingTest, AFloatingViewGoesBetweenTheLayersWhereTheTreePutsIt) {
  auto panel = ui::View::make({5, 20, 60, 30});
  panel->setBackgroundColor(gfx::Color(0, 0.5, 0, 0.7));
  root->addSubview(panel);
  auto card = floatingCard({12, 25, 30, 12});
  root->addSubview(card);
  auto bar = ui::View::make({0, 40, 100, 12});
  bar->setBackgroundColor(gfx::Color(0.1, 0.1, 0.6, 0.8));
  root->addSubview(bar);
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  ASSERT_EQ(display.shownItems.size(), 3u);
  EXPECT_EQ(display.shownItems[0], host::ShownItem::ofLayer(0));
  EXPECT_EQ(display.shownItems[1].kind, host::ShownItem::Kind::Sprite);
  EXPECT_EQ(display.shownItems[2], host::ShownItem::ofLayer(1));

  // Flown down under the bar, off the panel: placed, nothing drawn again.
  const size_t places = display.places.size();
  const int drawn = display.spriteUpdates;
  for (int step = 1; step <= 6; ++step) {
    card->setCenter({27.0 + 2 * step, 31.0 + 4 * step});
    ASSERT_TRUE(compose());
    EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "step " << step;
  }
  EXPECT_EQ(display.places.size(), places);
  EXPECT_EQ(display.spriteUpdates, drawn);

  // A change of the bar is drawn in its layer alone, and one of the panel in its own.
  const size_t under = display.placesOfLayer[0].size();
  bar->setBackgroundColor(gfx::Color(0.6, 0.1, 0.1, 0.8));
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.placesOfLayer[0].size(), under);
  EXPECT_GT(display.placesOfLayer[1].size(), 0u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  const size_t over = display.placesOfLayer[1].size();
  panel->setBackgroundColor(gfx::Color(0.5, 0.5, 0, 0.7));
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.placesOfLayer[1].size(), over);
  EXPECT_GT(display.placesOfLayer[0].size(), under);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // A view that comes is drawn in the layer it lands in alone (a new comment line in a list
  // over the flying comments leaves the layer under them as it is).
  const size_t underBefore = display.placesOfLayer[0].size();
  const size_t overBefore = display.placesOfLayer[1].size();
  auto line = ui::View::make({10, 2, 80, 6});
  line->setBackgroundColor(gfx::Color(0.9, 0.9, 0.9, 0.8));
  bar->addSubview(line);
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.placesOfLayer[0].size(), underBefore);
  EXPECT_GT(display.placesOfLayer[1].size(), overBefore);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  line->removeFromSuperview();
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.placesOfLayer[0].size(), underBefore);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // Brought to the front, then sent under the panel: shown where the tree says each time.
  root->bringSubviewToFront(card.get());
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  EXPECT_EQ(display.shownItems.back().kind, host::ShownItem::Kind::Sprite);
  root->insertSubviewBelow(card, panel.get());
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

// Floating cards each under a strip of their own: layers up to the most kept, the cards past
// them drawn in place into the last one, and all shown as the tree has them.
TEST_P(CompositorFloatingTest, PastTheMostLayersAFloatingViewIsDrawnInPlace) {
  std::vector<std::shared_ptr<ui::View>> cards;
  for (int i = 0; i < 6; ++i) {
    cards.push_back(floatingCard({4.0 + i * 9, 6.0 + i * 8, 24, 10}));
    root->addSubview(cards.back());
    auto strip = ui::View::make({8.0 + i * 9, 10.0 + i * 8, 30, 4});
    strip->setBackgroundColor(gfx::Color(0.3 * (i % 3), 0.2, 0.8, 0.75));
    root->addSubview(strip);
  }
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  EXPECT_EQ(window->layerCount(), ui::Window::kMostLayers);
  EXPECT_EQ(compositor.layersHeld(), ui::Window::kMostLayers);
  EXPECT_EQ(display.sprites.size(), ui::Window::kMostLayers - 1);
  EXPECT_FALSE(compose()) << "nothing changed, nothing drawn again";

  // One drawn in place moves: its layer is drawn again there, and it shows right.
  const size_t places = display.places.size();
  cards.back()->setCenter({40, 60});
  ASSERT_TRUE(compose());
  EXPECT_GT(display.places.size(), places);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // With the first strips gone, the cards past them get places of their own again.
  for (size_t i = 0; i < 3; ++i)
    cards[i]->removeFromSuperview();
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  EXPECT_EQ(display.sprites.size(), 3u);
}

// A view that draws nothing of its own over a floating card (a class of its own, so the window
// cannot tell before it is drawn) makes a layer only while something is drawn in it.
TEST_P(CompositorFloatingTest, ALayerThatHoldsNothingHasNoMemory) {
  class Blank : public ui::View {
   public:
    using ui::View::View;
  };
  auto card = floatingCard({12, 12, 20, 10});
  root->addSubview(card);
  auto blank = std::make_shared<Blank>(gfx::Rect(0, 0, 100, 30));
  root->addSubview(blank);
  ASSERT_TRUE(compose());
  EXPECT_EQ(window->layerCount(), 2u);
  EXPECT_EQ(compositor.layersHeld(), 1u);
  EXPECT_EQ(display.layers.size(), 1u);
  EXPECT_EQ(display.shownItems.size(), 2u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  blank->setBackgroundColor(gfx::Color(1, 1, 1, 0.5));
  ASSERT_TRUE(compose());
  EXPECT_EQ(compositor.layersHeld(), 2u);
  EXPECT_EQ(display.shownItems.size(), 3u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  blank->setBackgroundColor(std::nullopt);
  ASSERT_TRUE(compose());
  EXPECT_EQ(compositor.layersHeld(), 1u);
  EXPECT_EQ(display.layers.size(), 1u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

// Lists of floating rows, each list a class of its own that draws nothing (the room's gift
// lists) or a scroll view at rest, part no layers once drawn: the rows lie together between the
// strips under and over them, each a picture of its own, none drawn in place into a layer for
// want of layers.
TEST_P(CompositorFloatingTest, AViewThatOnlyHoldsOthersPartsNoLayers) {
  class List : public ui::View {
   public:
    using ui::View::View;
  };
  auto under = ui::View::make({0, 4, 100, 6});
  under->setBackgroundColor(gfx::Color(0.2, 0.7, 0.2, 0.8));
  root->addSubview(under);
  root->addSubview(floatingCard({4, 14, 24, 10}));
  std::vector<std::shared_ptr<ui::View>> rows;
  for (int i = 0; i < 3; ++i) {
    auto list = std::make_shared<List>(gfx::Rect(10.0 + i * 12, 20.0 + i * 12, 60, 14));
    rows.push_back(floatingCard({0, 0, 30, 10}));
    list->addSubview(rows.back());
    root->addSubview(list);
  }
  // Its indicator lies over the last list's row while the content moves.
  auto scroll = std::make_shared<ui::ScrollView>(gfx::Rect(10, 40, 40, 20));
  scroll->setContentSize({40, 60});
  rows.push_back(floatingCard({0, 0, 30, 10}));
  scroll->addSubview(rows.back());
  root->addSubview(scroll);
  auto over = ui::View::make({0, 60, 100, 8});
  over->setBackgroundColor(gfx::Color(0.6, 0.1, 0.5, 0.8));
  root->addSubview(over);
  ASSERT_TRUE(compose());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  compose();
  EXPECT_EQ(window->layerCount(), 2u);
  EXPECT_EQ(display.sprites.size(), 5u);
  for (const auto& row : rows)
    EXPECT_TRUE(row->isShownApart());
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  EXPECT_FALSE(compose()) << "nothing changed, nothing drawn again";

  // A row's change draws its picture again, no layer.
  const size_t places = display.places.size();
  rows[3]->subviews().front()->setBackgroundColor(gfx::Color::redColor());
  ASSERT_TRUE(compose());
  EXPECT_EQ(display.places.size(), places);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);

  // While the scroll view's content moves, its indicator lies over the rows before it.
  scroll->setContentOffset({0, 20}, true);
  clock.advance(0.1);
  ASSERT_TRUE(compose());
  EXPECT_EQ(window->layerCount(), 3u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
  clock.advance(1);
  ASSERT_TRUE(compose());
  EXPECT_EQ(window->layerCount(), 2u);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

// A banner's sprite that goes leaves its memory to the next one of about its size; one far
// larger gets memory of its own.
TEST_P(CompositorFloatingTest, ASpriteThatComesTakesTheMemoryOfOneThatWent) {
  auto first = floatingCard({12, 12, 30, 12});
  root->addSubview(first);
  ASSERT_TRUE(compose());
  first->removeFromSuperview();
  ASSERT_TRUE(compose());
  ASSERT_EQ(display.droppedMemory.size(), 1u);
  const uint8_t* memory = display.droppedMemory.back();
  auto next = floatingCard({40, 40, 28, 12});
  root->addSubview(next);
  ASSERT_TRUE(compose());
  ASSERT_EQ(display.sprites.size(), 1u);
  EXPECT_EQ(display.sprites.begin()->second.pixels, memory);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "drawn on clear pixels";
  next->removeFromSuperview();
  ASSERT_TRUE(compose());
  auto large = floatingCard({0, 0, 90, 70});
  root->addSubview(large);
  ASSERT_TRUE(compose());
  EXPECT_NE(display.sprites.begin()->second.pixels, memory);
  EXPECT_EQ(pixelsOffTheSnapshot(), 0);
}

// What the room lays over its flying comments, in small: the option fan (a rounded, clipping
// column of translucent black holding ring buttons) and the topic tip (an opaque white bubble).
std::shared_ptr<ui::View> fanColumn(const gfx::Rect& frame) {
  auto fan = ui::View::make(frame);
  fan->setBackgroundColor(gfx::Color(0, 0, 0, 0.3));
  fan->setCornerRadius(6);
  fan->setClipsToBounds(true);
  for (int i = 0; i < 3; ++i) {
    auto button = ui::View::make({2, 3 + i * 15.0, frame.width() - 4, frame.width() - 4});
    button->setCornerRadius((frame.width() - 4) / 2);
    button->setBorderWidth(1.5);
    button->setBorderColor(gfx::Color::whiteColor());
    fan->addSubview(button);
  }
  return fan;
}

std::shared_ptr<ui::View> topicTip(const gfx::Rect& frame) {
  auto tip = ui::View::make(frame);
  tip->setBackgroundColor(gfx::Color::whiteColor());
  tip->setCornerRadius(4);
  return tip;
}

// Every view the tree puts over a floating view is shown over it, whatever came before: no
// layer under it, one, or so many that it is drawn in place into the last one. Each case builds
// a room in the tree (a comment overlay first, the rest over it), is shown, then changed once
// and shown again; both showings must be the picture taken.
TEST_P(CompositorFloatingTest, FloatingViewsLieUnderWhatTheTreeDrawsOverThemHoweverManyLayersCame) {
  struct Room {
    std::shared_ptr<ui::View> overlay;
    std::vector<std::shared_ptr<ui::View>> floating;
    std::shared_ptr<ui::View> over;
  };
  struct Case {
    const char* what;
    std::function<void(Room&)> build;
    std::function<void(Room&)> change;
  };
  const auto comment = [](Room& r, const gfx::Rect& frame) {
    r.floating.push_back(floatingCard(frame));
    r.overlay->addSubview(r.floating.back());
  };
  const Case cases[] = {
      {"the fan's column and buttons over a comment",
       [&](Room& r) {
         comment(r, {40, 24, 44, 10});
         r.over = fanColumn({70, 10, 18, 52});
         r.overlay->superview()->addSubview(r.over);
       },
       [](Room& r) {
         r.floating[0]->setCenter({72, 44});
       }},
      {"the topic tip over a comment",
       [&](Room& r) {
         comment(r, {10, 52, 50, 10});
         r.over = topicTip({4, 48, 40, 14});
         r.overlay->superview()->addSubview(r.over);
       },
       [](Room& r) {
         r.floating[0]->setCenter({30, 55});
       }},
      {"a row brought over the one it lay under, both reaching past their list",
       [&](Room& r) {
         auto list = ui::View::make({20, 30, 10, 10});
         r.overlay->addSubview(list);
         for (const gfx::Rect frame : {gfx::Rect(0, 0, 40, 12), gfx::Rect(10, 4, 40, 12)}) {
           r.floating.push_back(floatingCard(frame));
           list->addSubview(r.floating.back());
         }
         r.floating[1]->setBackgroundColor(gfx::Color(0, 1, 1, 0.8));
         // Opaque, as overlapping rows of a translucent list are shown each at its alpha, not
         // faded together as one.
         r.overlay->setAlpha(1);
       },
       [](Room& r) { r.floating[0]->superview()->bringSubviewToFront(r.floating[0].get()); }},
      {"a gift row holding a floating view, which hides",
       [&](Room& r) {
         comment(r, {20, 30, 50, 20});
         auto inner = floatingCard({10, 4, 20, 10});
         inner->setBackgroundColor(gfx::Color::redColor());
         r.floating[0]->addSubview(inner);
         r.floating.push_back(inner);
         r.over = topicTip({4, 60, 20, 10});
         r.overlay->superview()->addSubview(r.over);
       },
       [](Room& r) { r.floating[1]->setHidden(true); }},
  };
  for (const auto& c : cases) {
    // Floating views each under a strip of their own before the room: a layer under it for
    // each, the last of them drawn in place.
    for (size_t before = 0; before < ui::Window::kMostLayers; ++before) {
      SCOPED_TRACE(std::string(c.what) + ", with " + std::to_string(before) + " layers before");
      auto holder = ui::View::make({0, 0, 100, 80});
      root->addSubview(holder);
      for (size_t i = 0; i < before; ++i) {
        holder->addSubview(floatingCard({60.0, 2.0 + i * 6, 20, 4}));
        auto strip = ui::View::make({55.0, 4.0 + i * 6, 30, 3});
        strip->setBackgroundColor(gfx::Color(0.2, 0.8, 0.3, 0.7));
        holder->addSubview(strip);
      }
      Room room;
      auto roomView = ui::View::make({0, 0, 100, 80});
      holder->addSubview(roomView);
      room.overlay = ui::View::make({0, 0, 100, 70});
      room.overlay->setAlpha(0.8);
      roomView->addSubview(room.overlay);
      c.build(room);
      ASSERT_TRUE(compose());
      composeWhileAsked();
      EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "as built";
      c.change(room);
      ASSERT_TRUE(compose());
      composeWhileAsked();
      EXPECT_EQ(pixelsOffTheSnapshot(), 0) << "changed";
      holder->removeFromSuperview();
      compose();
    }
  }
}
