/*
 * Draws the account forms' outline images. Each public call hands drawShape a size, its colours
 * and a lambda that traces the shape. drawShape opens an image context at the main screen's scale,
 * sets the stroke and fill colours and a 1-point line, then runs the lambda. The line-only shapes
 * go through drawLines, which strokes a list of separate segments as one path. Nothing is kept
 * between calls.
 */
#include "account/ZNUIImageKit.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "account/ZNUIBezierPathKit.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Screen.h"

namespace {

using Line = std::pair<gfx::Point, gfx::Point>;

// A missing colour becomes clear, so whatever would use it draws nothing visible.
gfx::Color orClear(const ZNUIImageKit::OptColor& c) {
  return c.value_or(gfx::Color::clearColor());
}

// The colours are set before the lambda runs, so a lambda may override them, as the burgee does;
// opaque is passed on to the image context.
gfx::ImagePtr drawShape(gfx::Size size,
                        const ZNUIImageKit::OptColor& stroke,
                        const ZNUIImageKit::OptColor& fill,
                        const std::function<void(gfx::Canvas&)>& shape,
                        bool opaque = false) {
  return gfx::ImageContext::draw(
      size, ui::Screen::main().scale(),
      [&](gfx::Canvas& canvas) {
        canvas.setStrokeColor(orClear(stroke));
        canvas.setFillColor(orClear(fill));
        canvas.setLineWidth(1);
        shape(canvas);
      },
      opaque);
}

// Each pair is its own segment: moveTo starts a new subpath, so the segments are not joined. The
// path is only stroked, so only the stroke colour shows.
gfx::ImagePtr drawLines(gfx::Size size,
                        const ZNUIImageKit::OptColor& stroke,
                        const ZNUIImageKit::OptColor& fill,
                        const std::vector<Line>& lines) {
  return drawShape(size, stroke, fill, [&](gfx::Canvas& canvas) {
    for (const auto& [from, to] : lines) {
      canvas.moveTo(from);
      canvas.lineTo(to);
    }
    canvas.strokePath();
  });
}

}  // namespace

gfx::ImagePtr ZNUIImageKit::imageOfBurgeeWithColor(OptColor color,
                                                   OptColor background,
                                                   gfx::Size size,
                                                   double tailLength) {
  (void)tailLength;  // accepted, not used
  return drawShape(
      size, color, color,
      [&](gfx::Canvas& canvas) {
        // The whole image gets the background first, since the image is made opaque; then the fill
        // is switched to the burgee's colour.
        canvas.setFillColor(orClear(background));
        canvas.fillRect({0, 0, size.width, size.height});
        canvas.setFillColor(orClear(color));
        // A triangle pointing right: for 40 x 20 its corners are (0,0), (40,10) and (0,20).
        ZNCGTriangle t{{0, 0}, {size.width, size.height / 2}, {0, size.height}};
        canvas.fill(ZNUIBezierPathKit::bezierPathWithTriangle(t));
      },
      true);
}

gfx::ImagePtr ZNUIImageKit::imageOfRectWithSize(gfx::Size size, OptColor stroke, OptColor fill) {
  // The outline is stroked first and the fill is painted over it, so the fill covers the stroke's
  // inner half.
  return drawShape(size, stroke, fill, [&](gfx::Canvas& canvas) {
    gfx::Rect r{0, 0, size.width, size.height};
    canvas.strokeRect(r);
    canvas.fillRect(r);
  });
}

gfx::ImagePtr ZNUIImageKit::imageOfRoundRectWithSize(gfx::Size size,
                                                     OptColor stroke,
                                                     OptColor fill) {
  return drawShape(size, stroke, fill, [&](gfx::Canvas& canvas) {
    // The radius comes from roundRectRadius: for 100 x 40 it is 0.03 x 140 = 4.2 points. The path
    // runs along the top, right, bottom and left edges, with a quarter arc joining each pair at
    // the corners.
    double w = size.width, h = size.height, r = roundRectRadius(size);
    constexpr double kDeg = M_PI / 180;
    canvas.moveTo({r, 0});
    canvas.lineTo({w - r, 0});
    canvas.addArc({w - r, r}, r, -90 * kDeg, 0, false);
    canvas.lineTo({w, h - r});
    canvas.addArc({w - r, h - r}, r, 0, 90 * kDeg, false);
    canvas.lineTo({r, h});
    canvas.addArc({r, h - r}, r, 90 * kDeg, 180 * kDeg, false);
    canvas.lineTo({0, r});
    canvas.addArc({r, r}, r, 180 * kDeg, 270 * kDeg, false);
    canvas.closePath();
    canvas.strokePath();
  });
}

gfx::ImagePtr ZNUIImageKit::imageOfNoBottomRectWithSize(const gfx::Rect& rect,
                                                        OptColor stroke,
                                                        OptColor fill) {
  gfx::Size size = rect.size;
  return drawShape(size, stroke, fill, [&](gfx::Canvas& canvas) {
    // Draws the left, top and right sides only, starting at the bottom left; only the rect's size
    // is used, not its origin.
    canvas.moveTo({0, size.height});
    canvas.lineTo({0, 0});
    canvas.lineTo({size.width, 0});
    canvas.lineTo({size.width, size.height});
    canvas.strokePath();
  });
}

gfx::ImagePtr ZNUIImageKit::imageOfArrowWithSize(const gfx::Rect& rect,
                                                 OptColor stroke,
                                                 OptColor fill) {
  gfx::Size size = rect.size;
  return drawShape(size, stroke, fill, [&](gfx::Canvas& canvas) {
    canvas.moveTo({0, 0});
    // The tip stops one point short of the right edge; the shape stays open, two strokes meeting
    // at the tip.
    canvas.lineTo({size.width - 1, size.height / 2});
    canvas.lineTo({0, size.height});
    canvas.strokePath();
  });
}

gfx::ImagePtr ZNUIImageKit::imageOfTopAndBottomRectWithSize(gfx::Size size,
                                                            OptColor stroke,
                                                            OptColor fill) {
  double w = size.width, h = size.height;
  return drawLines(size, stroke, fill, {{{0, 0}, {w, 0}}, {{0, h}, {w, h}}});
}

gfx::ImagePtr ZNUIImageKit::imageOfTopAndBottomGapRectWithSize(gfx::Size size,
                                                               OptColor stroke,
                                                               OptColor fill) {
  double w = size.width, h = size.height;
  // The bottom line starts 15 points in, leaving a gap at the left: for width 300 it runs from 15
  // to 300.
  return drawLines(size, stroke, fill, {{{0, 0}, {w, 0}}, {{15, h}, {w, h}}});
}

gfx::ImagePtr ZNUIImageKit::imageOfTopGapAndBottomRectWithSize(gfx::Size size,
                                                               OptColor stroke,
                                                               OptColor fill) {
  double w = size.width, h = size.height;
  // The same two lines as above, but here the gap is in the top line.
  return drawLines(size, stroke, fill, {{{15, 0}, {w, 0}}, {{0, h}, {w, h}}});
}

gfx::ImagePtr ZNUIImageKit::imageOfTopGapWithSize(gfx::Size size, OptColor stroke, OptColor fill) {
  // A single top line starting 15 points in; the two variants below start 10 points in.
  return drawLines(size, stroke, fill, {{{15, 0}, {size.width, 0}}});
}

gfx::ImagePtr ZNUIImageKit::imageOfTopGapWithSize10(gfx::Size size,
                                                    OptColor stroke,
                                                    OptColor fill) {
  return drawLines(size, stroke, fill, {{{10, 0}, {size.width, 0}}});
}

gfx::ImagePtr ZNUIImageKit::imageOfTopAndBottomGapWithSize10(gfx::Size size,
                                                             OptColor stroke,
                                                             OptColor fill) {
  double w = size.width, h = size.height;
  return drawLines(size, stroke, fill, {{{10, 0}, {w, 0}}, {{10, h}, {w, h}}});
}
