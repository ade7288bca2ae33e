#include <gtest/gtest.h>

#include <numbers>

#include "platform/gfx/ImageCompare.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "support/TestSupport.h"

namespace gfx {
namespace {

// A scene touching most drawing paths, compared with a kept picture so that a change in any of
// them shows. Run with CASTNOVA_UPDATE_REFERENCES=1 to accept a deliberate change.
ImagePtr drawScene() {
  return ImageContext::draw({160, 120}, 2, [](Canvas& c) {
    c.setFillColor(Color::fromWhite(246 / 255.0));
    c.fillRect({0, 0, 160, 120});
    // A field frame of 1 point along the edges, as the account forms draw it.
    c.setStrokeColor(Color::rgb(225, 225, 225));
    c.strokeRect({0, 0, 160, 120});
    // A chevron.
    c.setStrokeColor(Color::darkGrayColor());
    c.moveTo({140, 10});
    c.lineTo({149, 18});
    c.lineTo({140, 26});
    c.strokePath();
    // Corner pieces: the region between each corner and a quarter circle.
    c.setFillColor(Color::redColor());
    const double r = 8, w = 60, h = 40, x = 10, y = 10;
    c.moveTo({x + r, y});
    c.lineTo({x, y});
    c.lineTo({x, y + r});
    c.addArc({x + r, y + r}, r, std::numbers::pi, 3 * std::numbers::pi / 2, true);
    c.fillPath();
    c.moveTo({x + w - r, y + h});
    c.lineTo({x + w, y + h});
    c.lineTo({x + w, y + h - r});
    c.addArc({x + w - r, y + h - r}, r, 0, std::numbers::pi / 2, true);
    c.fillPath();
    // A circle with an outline, a shadowed rounded rect and a gradient.
    c.setFillColor(Color::fromHexValue(0xFB7299));
    c.setStrokeColor(Color::whiteColor());
    c.fillEllipse({90, 10, 30, 30});
    c.strokeEllipse({90.5, 10.5, 29, 29});
    c.save();
    c.setShadow({0, 2}, 3, Color::blackColor().withAlpha(0.5));
    c.setFillColor(Color::orangeColor());
    c.fill(Path::roundedRect({10, 60, 60, 24}, 6));
    c.restore();
    const GradientStop stops[] = {{0, Color::blueColor()}, {1, Color::cyanColor().withAlpha(0.2)}};
    c.save();
    c.clipToPath(Path::roundedRect({90, 60, 60, 24}, 12));
    c.drawLinearGradient(stops, {90, 60}, {150, 84});
    c.restore();
    // Outlined text.
    TextLayout text("弹幕 Hi", Font::boldSystemFont(16));
    c.setLineWidth(2);
    c.setLineJoin(LineJoin::Round);
    TextDrawOptions outlined;
    outlined.mode = TextDrawMode::StrokeThenFill;
    outlined.fillColor = Color::whiteColor();
    outlined.strokeColor = Color::blackColor();
    text.draw(c, {10, 92}, outlined);
  });
}

TEST(ReferenceImageTest, SceneMatchesKeptPicture) {
  ImagePtr scene = drawScene();
  ASSERT_TRUE(scene);
  ImageCompare::Options options;
  options.channelTolerance = 3;
  options.maxDifferingShare = 0.005;
  const auto result = ImageCompare::compareWithFile(
      *scene, testsupport::sourceDir() / "tests/platform/gfx/reference/scene.png", options);
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
}  // namespace gfx
