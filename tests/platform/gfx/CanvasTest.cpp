/*
 * Tests the 2D Canvas by drawing into offscreen images with ImageContext::draw and reading pixels
 * back. It covers blend modes, fill rules, transforms and clips, strokes, transparency layers and
 * their reused surfaces, shadows, gradients, images and state save/restore. render() fails the
 * test if no image comes back, and near() allows per-channel round-off from blending. pixelAt
 * takes pixels and colorAtPoint takes points, so at scale 2 one point covers two pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numbers>
#include <optional>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageContext.h"

namespace gfx {
namespace {

// Size is in points and scale in pixels per point, so a 4×4 canvas at scale 2 has 8×8 pixels.
ImagePtr render(Size size, double scale, const std::function<void(Canvas&)>& draw) {
  ImagePtr image = ImageContext::draw(size, scale, draw);
  EXPECT_TRUE(image);
  return image;
}

::testing::AssertionResult near(Color actual, Color expected, int tolerance = 2) {
  // These are per-channel differences; any beyond the tolerance fails with both colours in hex.
  const int d[4] = {actual.red8() - expected.red8(), actual.green8() - expected.green8(),
                    actual.blue8() - expected.blue8(), actual.alpha8() - expected.alpha8()};
  for (int v : d)
    if (std::abs(v) > tolerance)
      return ::testing::AssertionFailure()
             << actual.hexString(true) << " is not near " << expected.hexString(true);
  return ::testing::AssertionSuccess();
}

TEST(CanvasTest, BlendModesOnPixelsStayInsideTheShape) {
  struct Case {
    const char* name;
    BlendMode mode;
    Color destination;
    Color source;
    Color inside;
  };
  const Color blue = Color::blueColor();
  // Each case paints the whole canvas with destination, then the centre 6×6 with source in the
  // mode. Half-alpha red over blue under Normal gives about (128,0,127). Destination-out with
  // quarter-alpha red leaves blue at alpha 255 × 0.75 ≈ 191.
  const Case cases[] = {
      {"normal", BlendMode::Normal, blue, Color::redColor().withAlpha(0.5),
       Color::rgba8(128, 0, 127, 255)},
      {"multiply", BlendMode::Multiply, Color::rgb(255, 128, 0), Color::rgb(128, 128, 128),
       Color::rgb(128, 64, 0)},
      {"screen", BlendMode::Screen, Color::rgb(128, 0, 0), Color::rgb(128, 0, 0),
       Color::rgb(192, 0, 0)},
      {"overlay", BlendMode::Overlay, Color::rgb(192, 64, 0), Color::rgb(128, 128, 128),
       Color::rgb(192, 64, 0)},
      {"copy", BlendMode::Copy, blue, Color::redColor().withAlpha(0.5),
       Color::rgba8(255, 0, 0, 128)},
      {"clear", BlendMode::Clear, blue, Color::redColor(), Color::clearColor()},
      {"source in", BlendMode::SourceIn, blue, Color::redColor(), Color::redColor()},
      {"destination in", BlendMode::DestinationIn, blue, Color::redColor().withAlpha(0.5),
       Color::rgba8(0, 0, 255, 128)},
      {"destination out", BlendMode::DestinationOut, blue, Color::redColor().withAlpha(0.25),
       Color::rgba8(0, 0, 255, 191)},
      {"destination out opaque", BlendMode::DestinationOut, blue, Color::redColor(),
       Color::clearColor()},
  };
  for (const Case& c : cases) {
    ImagePtr out = render({10, 10}, 1, [&](Canvas& canvas) {
      canvas.setFillColor(c.destination);
      canvas.fillRect({0, 0, 10, 10});
      canvas.setBlendMode(c.mode);
      canvas.setFillColor(c.source);
      canvas.fillRect({2, 2, 6, 6});
    });
    EXPECT_TRUE(near(out->pixelAt(5, 5), c.inside)) << c.name;
    // Every mode, Copy and Clear included, acts only where the shape covers.
    EXPECT_TRUE(near(out->pixelAt(0, 0), c.destination)) << c.name << " outside the shape";
  }
}

TEST(CanvasTest, RoundedRectsAndFillRules) {
  ImagePtr out = render({20, 20}, 1, [](Canvas& c) {
    c.setFillColor(Color::redColor());
    // Only the top-left and bottom-right corners are rounded with radius 8, so those corner pixels
    // are clear and the other two stay filled.
    c.fill(Path::roundedRect({0, 0, 20, 20}, 8, RectCorner::TopLeft | RectCorner::BottomRight));
  });
  EXPECT_TRUE(out->pixelAt(0, 0).isClear());
  EXPECT_TRUE(out->pixelAt(19, 19).isClear());
  EXPECT_EQ(out->pixelAt(19, 0), Color::redColor());
  EXPECT_EQ(out->pixelAt(0, 19), Color::redColor());
  EXPECT_EQ(out->pixelAt(10, 10), Color::redColor());

  Path ring;
  ring.addRect({0, 0, 20, 20});
  ring.addRect({5, 5, 10, 10});
  // Under even-odd the inner square, covered twice, is a hole; under the default rule it is
  // filled, in the default black.
  ImagePtr evenOdd = render({20, 20}, 1, [&](Canvas& c) { c.fill(ring, FillRule::EvenOdd); });
  EXPECT_TRUE(evenOdd->pixelAt(10, 10).isClear());
  EXPECT_EQ(evenOdd->pixelAt(2, 2), Color::blackColor());
  ImagePtr winding = render({20, 20}, 1, [&](Canvas& c) { c.fill(ring); });
  EXPECT_EQ(winding->pixelAt(10, 10), Color::blackColor());
}

TEST(CanvasTest, PixelScaleTransformsAndClips) {
  ImagePtr scaled = render({4, 4}, 2, [](Canvas& c) {
    c.setFillColor(Color::redColor());
    c.fillRect({0, 0, 1, 1});
  });
  // At scale 2 the one-point square covers pixels 0 and 1.
  EXPECT_EQ(scaled->pixelAt(1, 1), Color::redColor());
  EXPECT_TRUE(scaled->pixelAt(2, 2).isClear());

  ImagePtr moved = render({20, 20}, 1, [](Canvas& c) {
    c.save();
    c.translate(5, 5);
    c.scaleBy(2, 2);
    c.fillRect({0, 0, 1, 1});
    // translate then scaleBy concatenates, so points are scaled by 2 and then offset by 5.
    EXPECT_EQ(c.transform(), (AffineTransform{2, 0, 0, 2, 5, 5}));
    c.restore();
    EXPECT_TRUE(c.transform().isIdentity());
    c.translate(15, 0);
    c.rotate(std::numbers::pi / 2);  // x now runs down the image
    c.fillRect({0, 0, 10, 1});
  });
  // The unit square lands on pixels 5 and 6.
  EXPECT_EQ(moved->pixelAt(6, 6), Color::blackColor());
  EXPECT_TRUE(moved->pixelAt(7, 7).isClear());
  // After a quarter turn about (15,0), the 10×1 rect spans pixel column 14 from y 0 to 10.
  EXPECT_EQ(moved->pixelAt(14, 5), Color::blackColor());
  EXPECT_TRUE(moved->pixelAt(16, 5).isClear());

  ImagePtr clipped = render({10, 10}, 1, [](Canvas& c) {
    c.clipToRect({0, 0, 5, 10});
    EXPECT_EQ(c.clipBounds(), (Rect{0, 0, 5, 10}));
    c.fillRect({0, 0, 10, 10});
  });
  EXPECT_EQ(clipped->pixelAt(2, 5), Color::blackColor());
  EXPECT_TRUE(clipped->pixelAt(7, 5).isClear());
}

TEST(CanvasTest, StrokesWithWidthAndDashes) {
  ImagePtr out = render({20, 20}, 1, [](Canvas& c) {
    c.setStrokeColor(Color::redColor());
    c.setLineWidth(2);
    c.strokeLine({0, 5}, {20, 5});
    const double dash[] = {2, 2};
    // Dashes of 2 on and 2 off from phase 0: pixel 1 lies in the first dash, pixel 3 in the first
    // gap.
    c.setLineDash(0, dash);
    c.strokeLine({0, 15}, {20, 15});
  });
  // The 2-wide stroke centred on y 5 covers pixel rows 4 and 5 but not 7.
  EXPECT_EQ(out->pixelAt(10, 4), Color::redColor());
  EXPECT_EQ(out->pixelAt(10, 5), Color::redColor());
  EXPECT_TRUE(out->pixelAt(10, 7).isClear());
  EXPECT_EQ(out->pixelAt(1, 15), Color::redColor());
  EXPECT_TRUE(out->pixelAt(3, 15).isClear());
}

// A view at partial opacity draws through a layer every frame: the next frame's layer of the
// same size reuses the surface, and shows nothing of what the last one drew.
TEST(CanvasTest, ALayerKeepsItsSurfaceForTheNextFrameAndLeavesNothingBehind) {
  auto frame = [](const Rect& square, BlendMode blend) {
    return render({20, 10}, 2, [&](Canvas& c) {
      c.setBlendMode(blend);
      c.beginTransparencyLayer(0.5);
      c.setFillColor(Color::redColor());
      c.fillRect(square);
      c.endTransparencyLayer();
    });
  };
  frame({0, 0, 10, 10}, BlendMode::Normal);
  // Counted after the first frame; the second frame of the same size must not raise it.
  const uint64_t made = Canvas::layerSurfacesMadeOnThisThread();
  ImagePtr moved = frame({10, 0, 10, 10}, BlendMode::Normal);
  EXPECT_EQ(Canvas::layerSurfacesMadeOnThisThread(), made) << "the surface is made once";
  // The first frame's square at x 0 to 10 must not show through the reused surface.
  EXPECT_TRUE(moved->colorAtPoint({5, 5}).isClear()) << "nothing left of the last frame";
  EXPECT_TRUE(near(moved->colorAtPoint({15, 5}), Color::redColor().withAlpha(0.5)));
  // Another blend mode composites the whole layer, as the group it stands for.
  ImagePtr copied = frame({10, 0, 10, 10}, BlendMode::Copy);
  EXPECT_TRUE(copied->colorAtPoint({5, 5}).isClear());
  EXPECT_TRUE(near(copied->colorAtPoint({15, 5}), Color::redColor().withAlpha(0.5)));
}

// A layer's box follows the clip (what changed on the screen), which changes size from frame to
// frame: the boxes settle on one surface instead of a new one each frame, and a surface larger
// than its box shows nothing of earlier frames.
TEST(CanvasTest, LayersOfChangingSizesSettleOnOneSurface) {
  auto frame = [](const Rect& clip) {
    return render({40, 40}, 1, [&](Canvas& c) {
      c.clipToRect(clip);
      c.beginTransparencyLayer(0.5);
      c.setFillColor(Color::redColor());
      c.fillRect({0, 0, 40, 40});
      c.endTransparencyLayer();
    });
  };
  const Rect boxes[] = {{0, 0, 30, 10},  {5, 5, 10, 30},  {2, 2, 20, 20},
                        {10, 0, 30, 30}, {0, 20, 25, 12}, {4, 4, 8, 8}};
  // Box 3, at 30×30, is the largest, and every later box fits within it, so counting starts once
  // these three frames have run.
  frame(boxes[0]);
  frame(boxes[1]);
  frame(boxes[3]);
  const uint64_t made = Canvas::layerSurfacesMadeOnThisThread();
  for (int round = 0; round < 3; ++round) {
    for (const Rect& box : boxes) {
      ImagePtr out = frame(box);
      EXPECT_TRUE(near(out->colorAtPoint(box.center()), Color::redColor().withAlpha(0.5)));
      // One point past each edge must be clear: the fill covers the whole canvas, so colour there
      // could only come from an earlier, larger box.
      for (const Point& outside :
           {Point{box.minX() - 1, box.midY()}, Point{box.maxX() + 1, box.midY()},
            Point{box.midX(), box.minY() - 1}, Point{box.midX(), box.maxY() + 1}}) {
        // Points off the 40×40 image are skipped.
        if (Rect(0, 0, 40, 40).contains(outside)) {
          EXPECT_TRUE(out->colorAtPoint(outside).isClear())
              << "left behind at " << outside.x << "," << outside.y;
        }
      }
    }
  }
  EXPECT_EQ(Canvas::layerSurfacesMadeOnThisThread(), made) << "no surface made once they settled";
}

TEST(CanvasTest, LayersGroupAlphaWhilePlainAlphaStacks) {
  auto overlapping = [](Canvas& c) {
    c.setFillColor(Color::redColor());
    c.fillRect({0, 0, 6, 10});
    c.fillRect({4, 0, 6, 10});
  };
  ImagePtr layered = render({10, 10}, 1, [&](Canvas& c) {
    c.beginTransparencyLayer(0.5);
    overlapping(c);
    c.endTransparencyLayer();
  });
  // Inside the layer the overlap at x 4 to 6 composites once, so it matches the singly covered
  // pixel at 0.5.
  EXPECT_TRUE(near(layered->pixelAt(5, 5), Color::redColor().withAlpha(0.5)));
  EXPECT_TRUE(near(layered->pixelAt(1, 5), Color::redColor().withAlpha(0.5)));
  ImagePtr stacked = render({10, 10}, 1, [&](Canvas& c) {
    c.setAlpha(0.5);
    overlapping(c);
  });
  // With plain alpha the two fills stack: 0.5 + 0.5 × 0.5 = 0.75.
  EXPECT_TRUE(near(stacked->pixelAt(5, 5), Color::redColor().withAlpha(0.75)));
  // A layer casts one shadow for everything in it.
  ImagePtr shadowed = render({20, 20}, 2, [&](Canvas& c) {
    // The offset is (0,10) points, so the shadow lies directly below the red block.
    c.setShadow({0, 10}, 0, Color::blueColor());
    c.beginTransparencyLayer(1);
    overlapping(c);  // red over 0...10 x 0...10
    c.endTransparencyLayer();
  });
  EXPECT_EQ(shadowed->colorAtPoint({5, 5}), Color::redColor());
  EXPECT_EQ(shadowed->colorAtPoint({5, 15}), Color::blueColor());
  EXPECT_TRUE(shadowed->colorAtPoint({15, 15}).isClear());
  // Unbalanced calls are ignored rather than corrupting the state.
  ImagePtr unbalanced = render({4, 4}, 1, [](Canvas& c) {
    c.endTransparencyLayer();
    c.restore();
    // The unbalanced calls are dropped, and the default black fill still draws.
    c.fillRect({0, 0, 4, 4});
  });
  EXPECT_EQ(unbalanced->pixelAt(1, 1), Color::blackColor());
}

TEST(CanvasTest, ShadowsFallAtTheirOffset) {
  ImagePtr sharp = render({20, 20}, 2, [](Canvas& c) {
    c.setShadow({0, 6}, 0, Color::blackColor());
    c.setFillColor(Color::redColor());
    c.fillRect({0, 0, 10, 5});
  });
  EXPECT_EQ(sharp->colorAtPoint({5, 2}), Color::redColor());
  // Offset by 6 points, the shadow of the 10×5 rect covers y 6 to 11, so the point (5,8) is black.
  EXPECT_EQ(sharp->colorAtPoint({5, 8}), Color::blackColor());
  EXPECT_TRUE(sharp->colorAtPoint({15, 8}).isClear());

  ImagePtr blurred = render({30, 30}, 1, [](Canvas& c) {
    c.setShadow({10, 10}, 4, Color::blackColor());
    c.fillRect({5, 5, 10, 10});
  });
  // Deep inside the shadow it is dark; at its edge it fades.
  EXPECT_GT(blurred->pixelAt(20, 20).alpha8(), 230);
  // The shadow spans x 15 to 25, so pixel 25 sits at its right edge, where a blur of 4 gives
  // partial alpha.
  const int edge = blurred->pixelAt(25, 20).alpha8();
  EXPECT_GT(edge, 40);
  EXPECT_LT(edge, 215);

  // Wide blurs are worked at a lower resolution: still centred, smooth and fading outwards.
  ImagePtr wide = render({100, 100}, 2, [](Canvas& c) {
    c.setShadow({0, 0}, 20, Color::blackColor());
    // The rect lies left of the canvas and ends at x 0, so only the blur reaches the image, fading
    // with distance from x 0.
    c.fillRect({-100, 40, 100, 20});  // only the shadow falls inside
  });
  int previous = 256;
  for (double x = 1; x < 40; x += 3) {
    const int a = wide->colorAtPoint({x, 50}).alpha8();
    EXPECT_LE(a, previous) << x;
    previous = a;
  }
  EXPECT_GT(wide->colorAtPoint({1, 50}).alpha8(), 50);
  EXPECT_LT(wide->colorAtPoint({45, 50}).alpha8(), 5);
  // Points equally above and below the band's centre line, y 50, must match.
  EXPECT_NEAR(wide->colorAtPoint({5, 45}).alpha8(), wide->colorAtPoint({5, 55}).alpha8(), 3);
}

TEST(CanvasTest, GradientsAndImages) {
  const GradientStop stops[] = {{0, Color::redColor()}, {1, Color::blueColor()}};
  // The gradient runs from red at x 0 to blue at x 10.
  ImagePtr g = render({10, 2}, 1, [&](Canvas& c) { c.drawLinearGradient(stops, {0, 0}, {10, 0}); });
  EXPECT_GT(g->pixelAt(0, 0).red8(), 230);
  EXPECT_GT(g->pixelAt(9, 0).blue8(), 230);
  ImagePtr band = render({10, 2}, 1, [&](Canvas& c) {
    // With these flags the gradient is not extended before x 3 (pixel 1 stays clear) but is
    // extended past x 7 (pixel 9 is solid blue).
    c.drawLinearGradient(stops, {3, 0}, {7, 0}, false, true);
  });
  EXPECT_TRUE(band->pixelAt(1, 0).isClear());
  EXPECT_EQ(band->pixelAt(9, 0), Color::blueColor());

  ImagePtr red = Image::filled(Color::redColor(), {1, 1});
  ImagePtr drawn = render({10, 10}, 1, [&](Canvas& c) {
    // The 1×1 image stretches over the 4×4 rect at (2,2), filling pixels 2 to 5.
    c.drawImage(*red, Rect{2, 2, 4, 4});
    c.setAlpha(0.5);
    // drawAtPoint draws the image at its own one-point size at (8,8), with the alpha set just
    // before.
    red->drawAtPoint(c, {8, 8});
  });
  EXPECT_EQ(drawn->pixelAt(3, 3), Color::redColor());
  EXPECT_EQ(drawn->pixelAt(5, 5), Color::redColor());
  EXPECT_TRUE(drawn->pixelAt(1, 1).isClear());
  EXPECT_TRUE(drawn->pixelAt(6, 6).isClear());
  EXPECT_TRUE(near(drawn->pixelAt(8, 8), Color::redColor().withAlpha(0.5)));
}

// Where a rect lands on the target's pixels is known only while it is scaled and moved,
// inside a layer as outside one.
TEST(CanvasTest, ARectLandsOnPixelsOnlyUnderAScaleAndAMove) {
  struct Case {
    const char* name;
    std::function<void(Canvas&)> transform;
    std::optional<Rect> lands;
  };
  // At scale 2, translating by 1.25,3 maps the rect (1,1,10,5) to ((1 + 1.25) × 2, (1 + 3) × 2) =
  // (4.5, 8), with size 20×10. Scaling by 1.5,0.5 gives (3, 1, 30, 5). A layer leaves the mapping
  // unchanged, and a turn or a flip gives nullopt.
  const Case cases[] = {
      {"moved", [](Canvas& c) { c.translate(1.25, 3); }, Rect{4.5, 8, 20, 10}},
      {"scaled", [](Canvas& c) { c.scaleBy(1.5, 0.5); }, Rect{3, 1, 30, 5}},
      {"in a layer",
       [](Canvas& c) {
         c.clipToRect({3, 3, 10, 10});
         c.beginTransparencyLayer(0.5);
       },
       Rect{2, 2, 20, 10}},
      {"turned", [](Canvas& c) { c.rotate(std::numbers::pi / 2); }, std::nullopt},
      {"flipped", [](Canvas& c) { c.scaleBy(1, -1); }, std::nullopt},
  };
  for (const Case& c : cases) {
    render({20, 20}, 2, [&](Canvas& canvas) {
      c.transform(canvas);
      const auto lands = canvas.pixelRect({1, 1, 10, 5});
      EXPECT_EQ(lands, c.lands) << c.name;
      // The layer opened by its case closes.
      if (canvas.saveDepth() > 1)
        canvas.endTransparencyLayer();
    });
  }
}

// A picture sampled for its place is drawn pixel for pixel where it goes, whatever the
// transform, with the canvas's alpha and shadow; the same as drawing the image there.
TEST(CanvasTest, AnImageSampledForItsPlaceIsDrawnPixelForPixel) {
  ImagePtr red = Image::filled(Color::redColor(), {8, 8});
  // Resampling from half a pixel in, at width 4 and height 3, gives 5×3 pixels whose first column
  // is half covered and so has half alpha.
  ImagePtr sampled = red->resampled({0.5, 0, 4, 3}, 1000);
  ASSERT_TRUE(sampled);
  EXPECT_EQ(sampled->pixelWidth(), 5);
  EXPECT_EQ(sampled->pixelHeight(), 3);
  EXPECT_TRUE(near(sampled->pixelAt(0, 1), Color::redColor().withAlpha(0.5)));
  EXPECT_EQ(sampled->pixelAt(2, 1), Color::redColor());
  // Shifted, negative and zero-width source rects make no image.
  for (const Rect& refused : {Rect{1, 0, 4, 3}, Rect{-0.5, 0, 4, 3}, Rect{0, 0, 0, 3}})
    EXPECT_FALSE(red->resampled(refused, 1000));
  EXPECT_FALSE(red->resampled({0.5, 0, 40, 30}, 1000));

  ImagePtr drawn = render({20, 20}, 2, [&](Canvas& c) {
    c.translate(3.3, 1);
    c.scaleBy(0.7, 3);
    c.setShadow({0, 2}, 0, Color::blackColor());
    // The pixels are placed at pixel (10,10) without the translate and scale stretching them:
    // column 10 is half-covered and columns 10 to 14 hold the 5 pixels.
    c.drawImagePixels(*sampled, 10, 10);
    c.setAlpha(0.5);
    // At alpha 0.5 the fully covered column 22 shows half-alpha red.
    c.drawImagePixels(*sampled, 20, 20);
  });
  EXPECT_TRUE(drawn->pixelAt(9, 11).isClear());
  EXPECT_TRUE(near(drawn->pixelAt(10, 11), Color::redColor().withAlpha(0.5)));
  EXPECT_EQ(drawn->pixelAt(12, 12), Color::redColor());
  EXPECT_TRUE(drawn->pixelAt(15, 12).isClear());
  // The shadow falls 2 points (4 pixels) below.
  EXPECT_EQ(drawn->pixelAt(12, 16), Color::blackColor());
  EXPECT_TRUE(near(drawn->pixelAt(22, 21), Color::redColor().withAlpha(0.5)));
}

TEST(CanvasTest, StateAndCurrentPath) {
  render({4, 4}, 1, [](Canvas& c) {
    c.setFillColor(Color::redColor());
    c.setLineWidth(3);
    c.save();
    c.setFillColor(Color::greenColor());
    c.setLineWidth(5);
    c.setBlendMode(BlendMode::Multiply);
    // saveDepth counts open saves, 1 here.
    EXPECT_EQ(c.saveDepth(), 1);
    c.restore();
    EXPECT_EQ(c.fillColor(), Color::redColor());
    EXPECT_EQ(c.lineWidth(), 3);
    // restore brings back fill colour, line width and blend mode together.
    EXPECT_EQ(c.blendMode(), BlendMode::Normal);

    EXPECT_TRUE(c.isPathEmpty());
    c.moveTo({0, 0});
    c.lineTo({4, 0});
    c.lineTo({4, 4});
    c.closePath();
    EXPECT_EQ(c.currentPath().bounds(), (Rect{0, 0, 4, 4}));
    c.fillRect({0, 0, 1, 1});  // whole shapes leave the current path alone
    EXPECT_FALSE(c.isPathEmpty());
    // fillPath consumes the current path.
    c.fillPath();
    EXPECT_TRUE(c.isPathEmpty());
  });
}

TEST(CanvasTest, NonFiniteTransformsAreIgnoredSoDrawingGoesOn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each non-finite or zero-scale transform call is dropped, leaving the identity, so the
  // full-canvas fill still reaches pixel (3,3).
  ImagePtr out = render({4, 4}, 1, [&](Canvas& c) {
    c.translate(nan, 1);
    c.scaleBy(inf, 1);
    c.scaleBy(0, 1);
    c.rotate(nan);
    c.concat(AffineTransform{nan, 0, 0, 1, 0, 0});
    c.setTransform(AffineTransform::scale(0, 0));
    c.fillRect({0, 0, 4, 4});
  });
  EXPECT_EQ(out->pixelAt(3, 3), Color::blackColor());
  // Non-finite sizes make no image.
  EXPECT_FALSE(Image::filled(Color::redColor(), {nan, 1}));
  EXPECT_FALSE(Image::filled(Color::redColor(), {inf, 1}));
}

}  // namespace
}  // namespace gfx
