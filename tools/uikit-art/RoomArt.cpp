/*
 * Draws the broadcasting room's own pictures and hands each to the caller's writer with its file
 * name and point size. The private helpers paint in the picture's point space, most of them with
 * the palette's shared white. writeRoomArt calls the writer once per picture in a fixed order and
 * folds every result into one flag; since `&=` always evaluates its right side, a failed write
 * does not stop the later ones.
 */
#include "RoomArt.h"

#include <array>
#include <numbers>

#include "ArtPalette.h"
#include "platform/gfx/Path.h"

namespace {

void discCloseMark(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(0, 0, 0, 0.35));
  // The disc is inset 2 pt in the 32 pt picture; the cross runs from 11 to 21 on both axes, so it
  // is centred on 16 like the disc.
  c.fillEllipse({2, 2, 28, 28});
  c.setStrokeColor(kWhite);
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.strokeLine({11, 11}, {21, 21});
  c.strokeLine({21, 11}, {11, 21});
}

void dot(gfx::Canvas& c, gfx::Color color) {
  c.setFillColor(color);
  // A 6 pt disc with a 1 pt margin in the 8 pt picture; writeRoomArt draws it in four colours.
  c.fillEllipse({1, 1, 6, 6});
}

void clockMark(gfx::Canvas& c) {
  c.setStrokeColor(kWhite);
  c.setLineWidth(1.2);
  // The ring is centred at (6, 6), where both hands start.
  c.strokeEllipse({1, 1, 10, 10});
  c.strokeLine({6, 6}, {6, 3});
  c.strokeLine({6, 6}, {8.5, 6});
}

void viewer(gfx::Canvas& c) {
  c.setFillColor(kWhite);
  c.fillEllipse({3.5, 1, 5, 5});
  c.fill(gfx::Path::roundedRect({1.5, 7, 9, 4.5}, 2));
}

// A closed padlock: the shackle's arc runs over the top (increasing angle from the left side
// to the right), its legs go down into the body, and the body has a keyhole.
void lockMark(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(0, 0, 0, 0.45));
  c.fillEllipse({0, 0, 92, 92});
  c.setStrokeColor(kWhite);
  c.setLineWidth(5);
  c.beginPath();
  c.moveTo({34, 46});
  c.lineTo({34, 40});
  c.addArc({46, 40}, 12, std::numbers::pi, 0, true);
  c.lineTo({58, 46});
  c.strokePath();
  c.setFillColor(kWhite);
  // The body is filled after the shackle is stroked, so it covers the legs' ends between y 42 and
  // 46.
  c.fill(gfx::Path::roundedRect({28, 42, 36, 26}, 4));
  c.setFillColor(gfx::Color::rgb(110, 110, 110));
  c.fillEllipse({42.5, 49, 7, 7});
  c.fillRect({44.5, 54, 3, 7});
}

void backdrop(gfx::Canvas& c, gfx::Size size, bool vertical) {
  const std::array<gfx::GradientStop, 2> stops{
      gfx::GradientStop{0, gfx::Color::rgb(0, 0, 0, 0)},
      gfx::GradientStop{1, gfx::Color::rgb(0, 0, 0, 0.45)}};
  // When vertical, the shade runs from clear at the top to 45% black at the bottom; otherwise it
  // runs from clear at the left to dark at the right, which the 56 pt wide landscape bar uses.
  c.drawLinearGradient(stops, {0, 0},
                       vertical ? gfx::Point{0, size.height} : gfx::Point{size.width, 0});
}

void endBackground(gfx::Canvas& c, gfx::Size size) {
  const std::array<gfx::GradientStop, 3> stops{gfx::GradientStop{0, gfx::Color::rgb(18, 52, 86)},
                                               gfx::GradientStop{0.6, gfx::Color::rgb(24, 38, 58)},
                                               gfx::GradientStop{1, gfx::Color::rgb(12, 18, 28)}};
  c.drawLinearGradient(stops, {0, 0}, {0, size.height});
  c.setFillColor(gfx::Color::rgb(35, 174, 230, 0.12));
  // The disc's diameter comes from the width on both axes, so it stays round; in portrait it
  // starts at x 206.25 with a diameter of 300, so its right part falls past the 375 pt edge.
  c.fillEllipse({size.width * 0.55, -size.height * 0.2, size.width * 0.8, size.width * 0.8});
}

void questionMark(gfx::Canvas& c) {
  c.setStrokeColor(gfx::Color::rgb(210, 241, 255));
  c.setLineWidth(1.2);
  c.strokeEllipse({1, 1, 12, 12});
  c.beginPath();
  c.addArc({7, 5.5}, 2, std::numbers::pi, std::numbers::pi * 0.4, true);
  c.lineTo({7, 8.5});
  c.strokePath();
  c.setFillColor(gfx::Color::rgb(210, 241, 255));
  // The dot sits under the stem's end at y 8.5 and is centred on x 7 like the arc.
  c.fillEllipse({6.3, 9.8, 1.4, 1.4});
}

void deleteMark(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(235, 87, 87));
  c.fillEllipse({2, 2, 16, 16});
  c.setStrokeColor(kWhite);
  c.setLineWidth(2);
  // A horizontal bar through the disc's centre at y 10.
  c.strokeLine({6, 10}, {14, 10});
}

}  // namespace

bool writeRoomArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  ok &= write(images / "live_streamClose@2x.png", {32, 32}, discCloseMark);
  ok &= write(images / "live_lock@2x.png", {92, 92}, lockMark);
  ok &= write(images / "live_bottom_landscape_bg@2x.png", {56, 375}, [](gfx::Canvas& c) {
    backdrop(c, {56, 375}, false);
  });
  ok &= write(images / "live_bottom_bg@2x.png", {375, 56}, [](gfx::Canvas& c) {
    backdrop(c, {375, 56}, true);
  });
  ok &= write(images / "live_default@2x.png", {8, 8},
              [](gfx::Canvas& c) { dot(c, gfx::Color::rgb(160, 160, 160)); });
  ok &= write(images / "live_orange@2x.png", {8, 8},
              [](gfx::Canvas& c) { dot(c, gfx::Color::rgb(255, 160, 40)); });
  ok &= write(images / "live_green@2x.png", {8, 8},
              [](gfx::Canvas& c) { dot(c, gfx::Color::rgb(80, 210, 100)); });
  ok &= write(images / "live_red@2x.png", {8, 8},
              [](gfx::Canvas& c) { dot(c, gfx::Color::rgb(240, 70, 70)); });
  ok &= write(images / "live_time@2x.png", {12, 12}, clockMark);
  ok &= write(images / "live_viewer@2x.png", {12, 12}, viewer);
  ok &= write(images / "live_stopbg_portrait@2x.png", {375, 667}, [](gfx::Canvas& c) {
    endBackground(c, {375, 667});
  });
  ok &= write(images / "live_stopbg_landscape@2x.png", {667, 375}, [](gfx::Canvas& c) {
    endBackground(c, {667, 375});
  });
  ok &= write(images / "live_integral_faq@2x.png", {14, 14}, questionMark);
  ok &= write(images / "live_stop_seprateLine@2x.png", {240, 1}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(210, 241, 255, 0.5));
    c.fillRect({0, 0, 240, 1});
  });
  ok &= write(images / "live_keyword_delete@2x.png", {20, 20}, deleteMark);
  return ok;
}
