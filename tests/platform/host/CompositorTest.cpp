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
#include "platform/ui/Screen.h"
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
// (black, the videos sampled at pixel centres, the layer blended as premultiplied). The layer
// starts as noise, so a place never handed over shows.
class MemoryDisplay : public host::CompositorTarget {
 public:
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
  };
  int width = 0, height = 0;
  std::vector<uint32_t> layer;
  std::vector<Picture> pictures;
  std::vector<Rgb> screen;
  std::vector<host::PixelRect> places;
  int videoUpdates = 0;
  int shows = 0;

  bool resizeLayer(int w, int h) override {
    width = w;
    height = h;
    layer.assign(size_t(w) * size_t(h), 0xff00ff00u);
    return true;
  }
  void updateLayer(const host::PixelRect& r, const uint8_t* pixels, int stride) override {
    places.push_back(r);
    for (int row = 0; row < r.height; ++row)
      std::memcpy(&layer[size_t(r.y + row) * size_t(width) + size_t(r.x)],
                  pixels + size_t(row) * size_t(stride), size_t(r.width) * 4);
  }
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
  struct Sprite {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
  };
  std::map<uint64_t, Sprite> sprites;
  int spriteUpdates = 0;

  bool updateSprite(uint64_t id, int w, int h, const uint8_t* pixels, int stride) override {
    ++spriteUpdates;
    Sprite& sprite = sprites[id];
    sprite = {w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int row = 0; row < h; ++row)
      std::memcpy(&sprite.pixels[size_t(row) * size_t(w)], pixels + size_t(row) * size_t(stride),
                  size_t(w) * 4);
    return true;
  }
  // Takes only `changed`: a change the compositor leaves out keeps the pixels from before, and
  // the screen then differs from the snapshot.
  bool updateSpritePart(uint64_t id,
                        int w,
                        int h,
                        const uint8_t* pixels,
                        int stride,
                        const host::PixelRect& changed) override {
    auto it = sprites.find(id);
    if (it == sprites.end() || it->second.width != w || it->second.height != h)
      return updateSprite(id, w, h, pixels, stride);
    ++spriteUpdates;
    for (int row = changed.y; row < changed.y + changed.height; ++row)
      std::memcpy(&it->second.pixels[size_t(row) * size_t(w) + size_t(changed.x)],
                  pixels + size_t(row) * size_t(stride) + size_t(changed.x) * 4,
                  size_t(changed.width) * 4);
    return true;
  }
  // Where it lends memory to draw sprites in, each sprite's memory is its own until dropped,
  // noise when first lent at a size, and copied from as any other pixels: a sprite drawn
  // there must be drawn on clear pixels, and drawn in part over the rest as it was.
  bool lendsMemory = false;
  std::map<uint64_t, Sprite> lent;
  uint32_t* spriteMemory(uint64_t id, int w, int h) override {
    if (!lendsMemory)
      return nullptr;
    Sprite& memory = lent[id];
    if (memory.width != w || memory.height != h)
      memory = {w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0x80ff00ffu)};
    return memory.pixels.data();
  }
  void dropSprite(uint64_t id) override {
    sprites.erase(id);
    lent.erase(id);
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
            const std::vector<host::SpriteQuad>& spriteQuads) override {
    ++shows;
    screen.assign(layer.size(), Rgb{});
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
          screen[size_t(y) * size_t(width) + size_t(x)] =
              toRgb(pic.y[size_t(sy) * size_t(pic.width) + size_t(sx)], pic.u[c], pic.v[c]);
        }
      }
    }
    for (const auto& q : spriteQuads) {
      const Sprite& sprite = sprites.at(q.id);
      const int y1 = std::min({q.y + sprite.height, q.clip.y + q.clip.height, height});
      const int x1 = std::min({q.x + sprite.width, q.clip.x + q.clip.width, width});
      for (int y = std::max({q.y, q.clip.y, 0}); y < y1; ++y) {
        for (int x = std::max({q.x, q.clip.x, 0}); x < x1; ++x)
          blend(screen[size_t(y) * size_t(width) + size_t(x)],
                sprite.pixels[size_t(y - q.y) * size_t(sprite.width) + size_t(x - q.x)], q.alpha);
      }
    }
    for (size_t i = 0; i < layer.size(); ++i)
      blend(screen[i], layer[i], 1);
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
  bool withPicture(const std::function<void(const ui::VideoPlanes&)>& use) const override {
    ++planesAsked;
    if (y_.empty())
      return false;
    use({kWidth, kHeight, y_.data(), u_.data(), v_.data(), kWidth, kWidth / 2});
    return true;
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
    ui::Screen::main().setRefreshes(true);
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

// Floating views, drawn in the compositor's memory or in memory the target lends.
class CompositorFloatingTest : public CompositorTest, public ::testing::WithParamInterface<bool> {
 protected:
  CompositorFloatingTest() { display.lendsMemory = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(InEitherMemory,
                         CompositorFloatingTest,
                         ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "InTheTargets" : "InTheCompositors";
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
