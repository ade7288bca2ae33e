#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// The scale of the desktop window, where a point is not a whole number of pixels.
constexpr double kScale = 1.464;
// Levels a channel of placed pixels may differ from the text drawn directly: painting
// premultiplied pixels over is what drawing the glyphs over does, but for rounding.
constexpr int kTolerance = 2;

struct Placement {
  double rotation = 0;
  double alpha = 1;
  bool inLayer = false;  // drawn inside a transparency layer of the canvas
};

std::shared_ptr<Label> bannerLabel(bool shadowed) {
  auto label = std::make_shared<Label>(gfx::Rect{10.3, 7.7, 150, 30});
  label->setFont(gfx::Font::boldSystemFont(18));
  label->setText("送出 玫瑰 x1314");
  label->setTextColor(gfx::Color::rgb(255, 214, 0));
  if (shadowed)
    label->setShadow(gfx::Shadow{{1, 1}, 2, gfx::Color::blackColor()});
  return label;
}

// The premultiplied pixels of `label` drawn on a clear canvas, moved by whole device pixels
// (or any distance in device pixels), turned and faded as `placement` says.
std::vector<uint8_t> drawn(Label& label, const Placement& placement, gfx::Point devicePixels = {}) {
  gfx::ImageContext context({200, 120}, kScale);
  gfx::Canvas& canvas = context.canvas();
  canvas.translate(devicePixels.x / kScale, devicePixels.y / kScale);
  // Turned about the middle of the canvas, where the label lies.
  canvas.translate(100, 60);
  canvas.rotate(placement.rotation);
  canvas.translate(-85, -20);
  canvas.setAlpha(placement.alpha);
  if (placement.inLayer)
    canvas.beginTransparencyLayer();
  label.render(canvas);
  if (placement.inLayer)
    canvas.endTransparencyLayer();
  canvas.flush();
  cairo_surface_t* surface = canvas.targetSurface();
  const int stride = cairo_image_surface_get_stride(surface);
  const int height = cairo_image_surface_get_height(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  return {data, data + static_cast<size_t>(stride) * height};
}

// The pixels of `pixels` moved by whole pixels, clear where nothing moved in.
std::vector<uint8_t> shifted(const std::vector<uint8_t>& pixels, int dx, int dy) {
  const int width = static_cast<int>(std::ceil(200 * kScale));
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const int height = static_cast<int>(pixels.size() / stride);
  std::vector<uint8_t> out(pixels.size(), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int fromX = x - dx, fromY = y - dy;
      if (fromX < 0 || fromY < 0 || fromX >= width || fromY >= height)
        continue;
      std::copy_n(&pixels[size_t(fromY) * stride + size_t(fromX) * 4], 4,
                  &out[size_t(y) * stride + size_t(x) * 4]);
    }
  }
  return out;
}

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size())
    return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

bool drawsSomething(const std::vector<uint8_t>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 0; });
}

// How much a drawing covers (its alphas summed) and the device pixels around where it is
// mostly opaque.
struct Coverage {
  double alpha = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};
Coverage coverage(const std::vector<uint8_t>& pixels) {
  const int width = static_cast<int>(std::ceil(200 * kScale));
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  Coverage c;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const uint8_t a = pixels[i + 3];  // ARGB32 in little-endian memory
    c.alpha += a;
    if (a < 128)
      continue;
    const int x = int(i % size_t(stride)) / 4, y = int(i / size_t(stride));
    c.minX = std::min(c.minX, x);
    c.minY = std::min(c.minY, y);
    c.maxX = std::max(c.maxX, x);
    c.maxY = std::max(c.maxY, y);
  }
  return c;
}

class LabelTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;

  // Draws `label` and answers how many times its text was rasterised for it.
  std::vector<uint8_t> drawCounting(Label& label,
                                    const Placement& placement,
                                    uint64_t* rasterised,
                                    gfx::Point devicePixels = {}) {
    const uint64_t before = Label::textDrawingsOnThisThread();
    std::vector<uint8_t> pixels = drawn(label, placement, devicePixels);
    *rasterised = Label::textDrawingsOnThisThread() - before;
    return pixels;
  }
};

// A label drawn again as it was places the pixels it kept from its second drawing on, at the
// same place and at places moved by whole device pixels, and they are the text drawn directly.
TEST_F(LabelTest, ALabelDrawnAgainAsItWasPlacesItsKeptPixels) {
  struct Case {
    const char* name;
    bool shadowed;
    Placement placement;
  };
  const Case cases[] = {
      {"plain", false, {}},
      {"shadowed", true, {}},
      {"shadowed and turned", true, {0.2}},
      {"turned upside down", false, {3.0}},
      {"faded over its own shadow", true, {0, 0.6}},
      {"inside a transparency layer", true, {0.2, 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = bannerLabel(c.shadowed);
    uint64_t rasterised = 0;
    const std::vector<uint8_t> direct = drawCounting(*label, c.placement, &rasterised);
    ASSERT_TRUE(drawsSomething(direct));
    EXPECT_EQ(rasterised, 1u) << "a first drawing is made directly";
    const std::vector<uint8_t> second = drawCounting(*label, c.placement, &rasterised);
    EXPECT_EQ(rasterised, 1u) << "the second drawing is made into kept pixels";
    EXPECT_LE(maxDifference(second, direct), kTolerance);
    const std::vector<uint8_t> third = drawCounting(*label, c.placement, &rasterised);
    EXPECT_EQ(rasterised, 0u) << "the third drawing places the kept pixels";
    EXPECT_LE(maxDifference(third, direct), kTolerance);

    // Placed as they are, whole pixels away. (Text drawn directly there may differ by a glyph
    // a pixel over: Cairo rounds glyph positions where they fall on the device.)
    const std::vector<uint8_t> elsewhere = drawCounting(*label, c.placement, &rasterised, {7, -3});
    EXPECT_EQ(rasterised, 0u) << "whole device pixels away";
    EXPECT_EQ(maxDifference(elsewhere, shifted(third, 7, -3)), 0);
  }
}

// Whatever changes the text's pixels is drawn at once: kept pixels of the drawing before would
// show the old text, colour, place in the bounds or shadow.
TEST_F(LabelTest, ALabelDrawsAChangeOfItsLookInsteadOfItsKeptPixels) {
  struct Case {
    const char* change;
    std::function<void(Label&)> apply;
  };
  const Case cases[] = {
      {"the text", [](Label& l) { l.setText("送出 玫瑰 x1315"); }},
      {"the colour", [](Label& l) { l.setTextColor(gfx::Color::whiteColor()); }},
      {"the bounds",
       [](Label& l) {
         l.setFrame({10.3, 7.7, 150, 50});
       }},
      {"the shadow",
       [](Label& l) {
         l.setShadow(gfx::Shadow{{2, 2}, 0, gfx::Color::redColor()});
       }},
      {"no shadow", [](Label& l) { l.setShadow(std::nullopt); }},
      {"the highlight",
       [](Label& l) {
         l.setHighlightedTextColor(gfx::Color::redColor());
         l.setHighlighted(true);
       }},
      {"being disabled", [](Label& l) { l.setEnabled(false); }},
      {"an outline",
       [](Label& l) {
         gfx::TextDrawOptions outlined;
         outlined.mode = gfx::TextDrawMode::StrokeThenFill;
         outlined.strokeWidth = 3;
         outlined.strokeColor = gfx::Color::rgb(252, 255, 0);
         l.setDrawOptions(outlined);
       }},
      {"the font", [](Label& l) { l.setFont(gfx::Font::systemFont(14)); }},
  };
  const Placement placement{0.1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto label = bannerLabel(true);
    drawn(*label, placement);
    drawn(*label, placement);
    const std::vector<uint8_t> before = drawn(*label, placement);
    c.apply(*label);
    uint64_t rasterised = 0;
    const std::vector<uint8_t> after = drawCounting(*label, placement, &rasterised);
    EXPECT_EQ(rasterised, 1u);
    auto fresh = bannerLabel(true);
    c.apply(*fresh);
    const std::vector<uint8_t> direct = drawn(*fresh, placement);
    EXPECT_GT(maxDifference(direct, before), kTolerance) << "the change shows";
    EXPECT_LE(maxDifference(after, direct), kTolerance);
    // Kept again for the new look.
    drawn(*label, placement);
    EXPECT_LE(maxDifference(drawCounting(*label, placement, &rasterised), direct), kTolerance);
    EXPECT_EQ(rasterised, 0u);
  }
}

// Kept pixels stand for one place within a device pixel, and for one transform and opacity: a
// label moved by a fraction of a pixel, scaled, turned or faded is drawn where and as it now is.
TEST_F(LabelTest, ALabelMovedByAFractionOfAPixelOrTransformedIsDrawnAnew) {
  struct Case {
    const char* change;
    Placement placement;
    gfx::Point devicePixels;
  };
  const Case cases[] = {
      {"half a pixel across", {}, {0.5, 0}},
      {"a quarter of a pixel across", {}, {0.25, 0}},
      {"two and a half pixels", {}, {2.5, 2}},
      {"turned", {0.05}, {}},
      {"faded", {0, 0.5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto label = bannerLabel(true);
    drawn(*label, {});
    drawn(*label, {});
    const std::vector<uint8_t> kept = drawn(*label, {});
    uint64_t rasterised = 0;
    const std::vector<uint8_t> moved =
        drawCounting(*label, c.placement, &rasterised, c.devicePixels);
    EXPECT_EQ(rasterised, 1u);
    auto fresh = bannerLabel(true);
    const std::vector<uint8_t> direct = drawn(*fresh, c.placement, c.devicePixels);
    EXPECT_GT(maxDifference(direct, kept), kTolerance) << "the change shows";
    EXPECT_LE(maxDifference(moved, direct), kTolerance);
  }
}

// Kept pixels cost memory only where they save work: not for a label drawn once, not past the
// bound for one label, and not for a label out of its window.
TEST_F(LabelTest, ALabelKeepsPixelsOnlyWithinItsBoundAndWhileInAWindow) {
  uint64_t rasterised = 0;
  // Lines enough to fill the bounds, which then all show.
  auto large = std::make_shared<Label>(gfx::Rect{0, 0, 190, 300});
  large->setNumberOfLines(0);
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += "直播间因近期相关规定已被管理员切断如有疑问通过客服邮箱反馈";
  large->setText(text);
  ASSERT_FALSE(large->drawsWholeText());
  ASSERT_GT(190 * kScale * 300 * kScale * 4, double(Label::kMaxKeptBytes));
  for (int i = 0; i < 3; ++i) {
    drawCounting(*large, {}, &rasterised);
    EXPECT_EQ(rasterised, 1u) << "too large to keep, drawing " << i;
  }

  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto label = bannerLabel(true);
  window->addSubview(label);
  drawn(*label, {});
  drawn(*label, {});
  drawCounting(*label, {}, &rasterised);
  ASSERT_EQ(rasterised, 0u);
  label->removeFromSuperview();
  window->addSubview(label);
  drawCounting(*label, {}, &rasterised);
  EXPECT_EQ(rasterised, 1u) << "let go out of the window";
  window->setHidden(true);
}

// A pop scales a label by an animation of its own transform: its text is rasterised once, as it
// lies without the animation, and those pixels are laid under each step's transform, where and
// as large as the text drawn directly there; once the pop ends the label is drawn as before.
TEST_F(LabelTest, ALabelPoppedByAnAnimationLaysItsTextDrawnOnceUnderEachStep) {
  struct Case {
    const char* name;
    gfx::Point anchor;
    Placement placement;
  };
  const Case cases[] = {
      {"about its middle", {0.5, 0.5}, {}},
      {"from its left edge, turned", {0, 0.5}, {0.2}},
      {"faded, in a transparency layer", {0.5, 0.5}, {0, 0.7, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = bannerLabel(true);
    label->setAnchorPoint(c.anchor);
    label->setFrame({10.3, 7.7, 150, 30});
    const std::vector<uint8_t> rest = drawn(*label, c.placement);
    LayerAnimation pop = LayerAnimation::scaleKeyframes({1.0, 1.5, 0.8, 1.0}, 0.3);
    pop.keyTimes = {0, 1.0 / 3, 2.0 / 3, 1};
    label->addAnimation("pop", pop);
    uint64_t total = 0;
    for (int step = 1; step <= 6; ++step) {
      SCOPED_TRACE(step);
      clock.advance(0.04);
      Animator::shared().catchUp();
      const gfx::AffineTransform shown = label->presentationTransform();
      ASSERT_FALSE(shown.isIdentity());
      uint64_t rasterised = 0;
      const Coverage laid = coverage(drawCounting(*label, c.placement, &rasterised));
      total += rasterised;
      // The same label drawn directly under the same transform, standing still.
      auto fresh = bannerLabel(true);
      fresh->setAnchorPoint(c.anchor);
      fresh->setFrame({10.3, 7.7, 150, 30});
      fresh->setTransform(shown);
      const Coverage direct = coverage(drawn(*fresh, c.placement));
      EXPECT_NEAR(laid.alpha, direct.alpha, direct.alpha * 0.08);
      EXPECT_NEAR(laid.minX, direct.minX, 2);
      EXPECT_NEAR(laid.minY, direct.minY, 2);
      EXPECT_NEAR(laid.maxX, direct.maxX, 2);
      EXPECT_NEAR(laid.maxY, direct.maxY, 2);
    }
    EXPECT_LE(total, 1u) << "rasterised once for the whole pop";
    clock.advance(0.1);
    Animator::shared().catchUp();
    ASSERT_TRUE(label->presentationTransform().isIdentity());
    uint64_t rasterised = 0;
    EXPECT_LE(maxDifference(drawCounting(*label, c.placement, &rasterised), rest), kTolerance);
    EXPECT_EQ(rasterised, 0u) << "the pixels kept for the pop are the label at rest";
  }
}

}  // namespace
}  // namespace ui
