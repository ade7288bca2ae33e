#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// A picture with detail at every pixel and some translucency, so that a copy sampled for
// another place, or another picture, shows.
gfx::ImagePtr detailedPicture(int side, int seed) {
  std::vector<uint8_t> rgba(size_t(side) * size_t(side) * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t* p = &rgba[(size_t(y) * size_t(side) + size_t(x)) * 4];
      p[0] = static_cast<uint8_t>(x * 7 + y * seed);
      p[1] = static_cast<uint8_t>((y * 5) ^ (x + seed));
      p[2] = static_cast<uint8_t>((x + y) % 2 ? 255 : seed * 40);
      p[3] = static_cast<uint8_t>(x < side / 8 ? 96 : 255);
    }
  }
  return gfx::Image::fromRGBA(side, side, rgba);
}

class ImageViewTest : public ::testing::Test {
 protected:
  static constexpr gfx::Size kCanvas{48, 48};
  static constexpr double kScale = 2;
  base::ScopedManualClock clock;

  // Draws `view` into a fresh 2x canvas under `transform` (applied before the view's place).
  static gfx::ImagePtr drawView(
      View& view,
      const std::function<void(gfx::Canvas&)>& transform = [](gfx::Canvas&) {}) {
    return gfx::ImageContext::draw(kCanvas, kScale, [&](gfx::Canvas& canvas) {
      transform(canvas);
      view.render(canvas);
    });
  }
  // What drawing `image` at the view's place does without the view.
  static gfx::ImagePtr drawDirectly(
      const View& view,
      const gfx::Image& image,
      const std::function<void(gfx::Canvas&)>& transform = [](gfx::Canvas&) {}) {
    return gfx::ImageContext::draw(kCanvas, kScale, [&](gfx::Canvas& canvas) {
      transform(canvas);
      canvas.translate(view.frame().x(), view.frame().y());
      image.drawInRect(
          canvas, ImageView::rectForContentMode(view.contentMode(), image.size(), view.bounds()));
    });
  }
  // Pixel for pixel within what sampling the same places in fixed point can round otherwise:
  // 2 of 255 of premultiplied colour (compared here through straight alpha, which rounds once
  // more) and 1 of alpha.
  static ::testing::AssertionResult same(const gfx::ImagePtr& actual,
                                         const gfx::ImagePtr& expected) {
    if (!actual || !expected)
      return ::testing::AssertionFailure() << "nothing drawn";
    if (actual->pixelWidth() != expected->pixelWidth() ||
        actual->pixelHeight() != expected->pixelHeight())
      return ::testing::AssertionFailure() << "sizes differ";
    const auto a = actual->rgbaPixels(), e = expected->rgbaPixels();
    const int width = actual->pixelWidth();
    int differing = 0;
    std::string first;
    for (size_t i = 0; i < a.size(); i += 4) {
      bool differs = std::abs(int(a[i + 3]) - int(e[i + 3])) > 1;
      for (size_t k = 0; k < 3; ++k)
        differs = differs || std::abs(a[i + k] * a[i + 3] - e[i + k] * e[i + 3]) > 3 * 255;
      if (differs && differing++ == 0)
        first = "(" + std::to_string(i / 4 % size_t(width)) + ", " +
                std::to_string(i / 4 / size_t(width)) + ")";
    }
    if (differing == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first;
  }
};

// Drawn again at the same place, a picture shown small is sampled once, and what is drawn from
// the sampled copy is what drawing the picture itself draws, on whole pixels or between them.
TEST_F(ImageViewTest, APictureDrawnSmallAgainAtItsPlaceIsSampledOnceAndLooksTheSame) {
  struct Case {
    const char* name;
    gfx::Rect frame;
    ContentMode mode;
  };
  const Case cases[] = {
      {"on whole pixels", {1, 1, 29, 29}, ContentMode::ScaleToFill},
      {"between pixels", {1.3, 2.7, 29, 29}, ContentMode::ScaleToFill},
      {"between pixels on a fractional size", {3.1, 0.45, 20.3, 17.15}, ContentMode::ScaleToFill},
      {"fitted by its aspect", {2.2, 4, 30, 20}, ContentMode::ScaleAspectFit},
  };
  const auto picture = detailedPicture(256, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ImageView>(c.frame);
    view->setContentMode(c.mode);
    view->setImage(picture);
    const auto expected = drawDirectly(*view, *picture);
    const uint64_t before = ImageView::resampledPicturesMade();
    EXPECT_TRUE(same(drawView(*view), expected));
    EXPECT_TRUE(same(drawView(*view), expected));
    EXPECT_EQ(ImageView::resampledPicturesMade(), before + 1);
    // Again, and a whole number of pixels away: the same copy serves.
    EXPECT_TRUE(same(drawView(*view), expected));
    view->setFrame(c.frame.offsetBy(3, 0.5));
    EXPECT_TRUE(same(drawView(*view), drawDirectly(*view, *picture)));
    EXPECT_EQ(ImageView::resampledPicturesMade(), before + 1);
  }
}

// A view drawn inside a group at partial opacity draws the same as the picture drawn there.
TEST_F(ImageViewTest, ASampledPictureDrawsAtItsPlaceInsideATranslucentGroup) {
  const auto picture = detailedPicture(200, 2);
  auto view = std::make_shared<ImageView>(gfx::Rect{5.25, 3, 24, 24});
  view->setImage(picture);
  view->setAlpha(0.5);
  const auto expected = gfx::ImageContext::draw(kCanvas, kScale, [&](gfx::Canvas& canvas) {
    canvas.beginTransparencyLayer(0.5);
    canvas.translate(5.25, 3);
    picture->drawInRect(canvas, {0, 0, 24, 24});
    canvas.endTransparencyLayer();
  });
  const uint64_t before = ImageView::resampledPicturesMade();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(same(drawView(*view), expected)) << "drawing " << i;
  EXPECT_EQ(ImageView::resampledPicturesMade(), before + 1);
}

// Whatever changes the picture shown, the next drawing shows the new one, of the same size,
// never the copy sampled from the old one.
TEST_F(ImageViewTest, AnotherPictureOfTheSameSizeIsDrawnNotTheCopyOfTheOldOne) {
  struct Case {
    const char* name;
    std::function<void(ImageView&, const gfx::ImagePtr&)> change;
  };
  const Case cases[] = {
      {"set", [](ImageView& v, const gfx::ImagePtr& next) { v.setImage(next); }},
      {"highlighted",
       [](ImageView& v, const gfx::ImagePtr& next) {
         v.setHighlightedImage(next);
         v.setHighlighted(true);
       }},
      {"next animation frame",
       [](ImageView& v, const gfx::ImagePtr& next) {
         v.setAnimationImages({v.image(), next});
         v.setAnimationDuration(1);
         v.startAnimating();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ImageView>(gfx::Rect{1.5, 1, 29, 29});
    const auto first = detailedPicture(256, 1);
    view->setImage(first);
    drawView(*view);
    EXPECT_TRUE(same(drawView(*view), drawDirectly(*view, *first)));
    const auto next = detailedPicture(256, 3);
    c.change(*view, next);
    if (view->isAnimating()) {
      EXPECT_TRUE(same(drawView(*view), drawDirectly(*view, *first)));
      EXPECT_TRUE(same(drawView(*view), drawDirectly(*view, *first)));
      clock.advance(0.5);
    }
    ASSERT_EQ(view->displayedImage(), next);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(same(drawView(*view), drawDirectly(*view, *next))) << "drawing " << i;
    view->stopAnimating();
  }
}

// Turned or flipped, the picture is sampled along other lines: it is drawn as it always was.
TEST_F(ImageViewTest, UnderATurnOrAFlipThePictureIsDrawnAsItComes) {
  struct Case {
    const char* name;
    std::function<void(gfx::Canvas&)> transform;
  };
  const Case cases[] = {
      {"turned",
       [](gfx::Canvas& c) {
         c.translate(24, 4);
         c.rotate(std::numbers::pi / 7);
       }},
      {"flipped",
       [](gfx::Canvas& c) {
         c.translate(40, 0);
         c.scaleBy(-1, 1);
       }},
  };
  const auto picture = detailedPicture(256, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ImageView>(gfx::Rect{2, 3, 29, 29});
    view->setImage(picture);
    const auto expected = drawDirectly(*view, *picture, c.transform);
    const uint64_t before = ImageView::resampledPicturesMade();
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(same(drawView(*view, c.transform), expected)) << "drawing " << i;
    EXPECT_EQ(ImageView::resampledPicturesMade(), before);
  }
}

// Out of a window the copy is let go: back in one, the picture is sampled again.
TEST_F(ImageViewTest, AViewOutOfTheWindowLetsItsSampledCopyGo) {
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto view = std::make_shared<ImageView>(gfx::Rect{1, 1, 29, 29});
  const auto picture = detailedPicture(256, 1);
  view->setImage(picture);
  window->addSubview(view);
  const uint64_t before = ImageView::resampledPicturesMade();
  drawView(*view);
  drawView(*view);
  EXPECT_EQ(ImageView::resampledPicturesMade(), before + 1);
  view->removeFromSuperview();
  window->addSubview(view);
  drawView(*view);
  EXPECT_TRUE(same(drawView(*view), drawDirectly(*view, *picture)));
  EXPECT_EQ(ImageView::resampledPicturesMade(), before + 2);
  window->setHidden(true);
}

}  // namespace
}  // namespace ui
