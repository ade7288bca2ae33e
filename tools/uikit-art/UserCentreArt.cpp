/*
 * Draws the user centre's pictures and writes each as a PNG through the caller's ArtWriter.
 * drawUserCentreArt passes each file name, point size and drawing lambda to a local `put` helper,
 * which names the file and folds every writer answer into one flag. The drawings share a few
 * helpers: `header` for the gradient bands, `mark` and `camera` scaled to a given rect, `card` for
 * the ID samples and `tickCircle`, all built on `roundStroke` and `chevron`. Helpers leave colour,
 * width and dash state set on the canvas, so each drawing sets the state it needs before it
 * strokes or fills.
 */
#include "UserCentreArt.h"

#include <array>
#include <cmath>
#include <string>

#include "ArtPalette.h"
#include "platform/gfx/Path.h"

namespace {

const gfx::Color kUserCentreBlue = gfx::Color::rgb(13, 183, 246);
const gfx::Color kUserCentreDeepBlue = gfx::Color::rgb(8, 132, 214);
const gfx::Color kUserCentreGrey = gfx::Color::rgb(188, 189, 191);

// Sets the stroke colour, width and round caps and joins in one call. The state stays on the
// canvas, so one call serves every later stroke in the same drawing, as in live_empty_tip.
void roundStroke(gfx::Canvas& c, gfx::Color color, double width) {
  c.setStrokeColor(color);
  c.setLineWidth(width);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
}

// Strokes the open polyline a–b–d without closing it, so with round caps set both free ends come
// out rounded.
void chevron(gfx::Canvas& c, gfx::Point a, gfx::Point b, gfx::Point d) {
  c.beginPath();
  c.moveTo(a);
  c.lineTo(b);
  c.lineTo(d);
  c.strokePath();
}

// A blue sky deepening downward with soft light circles: the cover and income headers.
void header(gfx::Canvas& c, gfx::Size size, gfx::Color top, gfx::Color bottom) {
  // The gradient runs from `top` at y 0 to `bottom` at the full height. The light circles hang
  // over the edges (the first starts at -60, -80), so only arcs of them show, at 8% and 5% white.
  const std::array<gfx::GradientStop, 2> stops{{{0, top}, {1, bottom}}};
  c.drawLinearGradient(stops, {0, 0}, {0, size.height});
  c.setFillColor(gfx::Color(1, 1, 1, 0.08));
  c.fillEllipse({-60, -80, 220, 220});
  c.fillEllipse({size.width - 140, size.height - 120, 240, 240});
  c.setFillColor(gfx::Color(1, 1, 1, 0.05));
  c.fillEllipse({size.width * 0.45, -40, 120, 120});
}

// The app's mark: a rounded screen with a play triangle and two antennae.
void mark(gfx::Canvas& c, gfx::Rect r, gfx::Color color) {
  roundStroke(c, color, 2.5);
  // Each antenna runs from 32% or 68% of the width down to the screen's top middle, 20% down. For
  // the logo rect {4, 2, 56, 48} they start at x 21.92 and 42.08 and meet at (32, 11.6).
  c.strokeLine({r.minX() + r.width() * 0.32, r.minY()}, {r.midX(), r.minY() + r.height() * 0.2});
  c.strokeLine({r.minX() + r.width() * 0.68, r.minY()}, {r.midX(), r.minY() + r.height() * 0.2});
  gfx::Rect screen{r.minX(), r.minY() + r.height() * 0.2, r.width(), r.height() * 0.8};
  c.stroke(gfx::Path::roundedRect(screen, 6));
  c.setFillColor(color);
  c.beginPath();
  // The play triangle has a fixed size in points (15 wide, 16 tall) and does not scale with `r`.
  // It reaches 9 right of centre but only 6 left, so it sits slightly right.
  c.moveTo({screen.midX() - 6, screen.midY() - 8});
  c.lineTo({screen.midX() + 9, screen.midY()});
  c.lineTo({screen.midX() - 6, screen.midY() + 8});
  c.closePath();
  c.fillPath();
}

// The body fills the lower 80% of `r`, the viewfinder is 36% wide on top, and the lens is 45% of
// the height, centred 60% down. For {18, 20, 28, 24} the body is {18, 24.8, 28, 19.2} and the lens
// has d 10.8 centred at (32, 34.4).
void camera(gfx::Canvas& c, gfx::Rect r, gfx::Color color) {
  roundStroke(c, color, 2);
  c.stroke(gfx::Path::roundedRect(
      {r.minX(), r.minY() + r.height() * 0.2, r.width(), r.height() * 0.8}, 4));
  c.stroke(gfx::Path::roundedRect(
      {r.midX() - r.width() * 0.18, r.minY(), r.width() * 0.36, r.height() * 0.22}, 2));
  double d = r.height() * 0.45;
  c.strokeEllipse({r.midX() - d / 2, r.minY() + r.height() * 0.6 - d / 2, d, d});
}

// The disc is inset 4 on every side and the tick is stroked at 6% of the width, 14.1 for a
// 235-point picture.
void tickCircle(gfx::Canvas& c, gfx::Size size, gfx::Color fill) {
  c.setFillColor(fill);
  c.fillEllipse({4, 4, size.width - 8, size.height - 8});
  roundStroke(c, kWhite, size.width * 0.06);
  chevron(c, {size.width * 0.3, size.height * 0.52}, {size.width * 0.45, size.height * 0.66},
          {size.width * 0.72, size.height * 0.36});
}

// An identity card: photo box, text lines and an emblem; `back` draws the back face.
void card(gfx::Canvas& c, gfx::Size size, bool back) {
  c.setFillColor(gfx::Color::rgb(236, 246, 252));
  c.fill(gfx::Path::roundedRect({1, 1, size.width - 2, size.height - 2}, 6));
  c.setStrokeColor(gfx::Color::rgb(170, 214, 240));
  c.setLineWidth(1);
  c.stroke(gfx::Path::roundedRect({1.5, 1.5, size.width - 3, size.height - 3}, 6));
  c.setFillColor(gfx::Color::rgb(190, 222, 242));
  // The back face shows an emblem circle with three short lines beside it and two lines at the
  // foot. The front face shows four lines on the left, a long foot line and a photo box whose
  // right edge keeps the same 12-point margin.
  if (back) {
    c.fillEllipse({12, 12, 26, 26});
    for (int i = 0; i < 3; ++i)
      c.fillRect({46, 16.0 + i * 8, size.width - 62, 3});
    c.fillRect({12, size.height - 28, size.width - 24, 4});
    c.fillRect({12, size.height - 18, size.width * 0.6, 4});
  } else {
    for (int i = 0; i < 4; ++i)
      c.fillRect({12, 14.0 + i * 12, size.width * 0.45, 4});
    c.fillRect({12, size.height - 16, size.width - 24, 4});
    c.fill(gfx::Path::roundedRect({size.width - 52, 12, 40, 50}, 3));
    c.setFillColor(gfx::Color::rgb(150, 200, 232));
    c.fillEllipse({size.width - 42, 20, 20, 20});
    // The shoulders end at y 60, inside the photo box, which ends at 62.
    c.fill(gfx::Path::roundedRect({size.width - 48, 42, 32, 18}, 8));
  }
}

}  // namespace

bool drawUserCentreArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  // Appends "@2x.png" to the name. `&=` always calls the writer, so every picture is attempted
  // even after a failure, and `ok` ends false if any write failed.
  auto put = [&](const char* name, gfx::Size size, const std::function<void(gfx::Canvas&)>& draw) {
    ok &= write(images / (std::string(name) + "@2x.png"), size, draw);
  };

  put("userCenter_coverBg", {375, 234}, [](gfx::Canvas& c) {
    header(c, {375, 234}, gfx::Color::rgb(64, 200, 250), kUserCentreDeepBlue);
  });
  put("userCenter_income_bg", {375, 245}, [](gfx::Canvas& c) {
    header(c, {375, 245}, gfx::Color::rgb(40, 190, 248), kUserCentreDeepBlue);
  });
  put("userCenter_logo", {64, 52}, [](gfx::Canvas& c) { mark(c, {4, 2, 56, 48}, kWhite); });
  put("userCenter_postCover", {64, 64}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color(0, 0, 0, 0.35));
    c.fillEllipse({0, 0, 64, 64});
    camera(c, {18, 20, 28, 24}, kWhite);
  });
  put("userCenter_default_head", {75, 75}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(222, 230, 236));
    c.fillEllipse({0, 0, 75, 75});
    c.setFillColor(gfx::Color::rgb(170, 186, 198));
    c.fillEllipse({25, 14, 25, 25});
    c.fill(gfx::Path::roundedRect({14, 44, 47, 40}, 20));
  });
  // One lambda draws both level tips; `selected` is captured by value and only picks the colour.
  for (bool selected : {false, true}) {
    put(selected ? "userCenter_levelTip_select" : "userCenter_levelTip_normal", {18, 18},
        [selected](gfx::Canvas& c) {
          gfx::Color color = selected ? kUserCentreBlue : kUserCentreGrey;
          roundStroke(c, color, 1.4);
          c.strokeEllipse({1.5, 1.5, 15, 15});
          c.beginPath();
          c.moveTo({6.6, 7});
          // This is the question mark's hook: an arc of radius 2.4 about (9, 7) that starts at
          // angle π, the point (6.6, 7) where moveTo left the pen. The stem then runs down to (9,
          // 10.6), above the dot at 12.4.
          c.addArc({9, 7}, 2.4, M_PI, 2.4 * M_PI, false);
          c.lineTo({9, 10.6});
          c.strokePath();
          c.setFillColor(color);
          c.fillEllipse({8.2, 12.4, 1.6, 1.6});
        });
  }
  put("userCenter_redDot", {8, 8}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(231, 39, 45));
    c.fillEllipse({0, 0, 8, 8});
  });
  put("userCenter_edge", {172, 108}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(246, 248, 250));
    c.fillRect({0, 0, 172, 108});
    c.setStrokeColor(gfx::Color::rgb(190, 198, 206));
    c.setLineWidth(1);
    const std::array<double, 2> dash{5, 4};
    // Dashes of 5 points with gaps of 4, starting at phase 0.
    c.setLineDash(0, dash);
    c.stroke(gfx::Path::roundedRect({1, 1, 170, 106}, 4));
  });
  put("userCenter_addCover", {34, 34}, [](gfx::Canvas& c) {
    roundStroke(c, gfx::Color::rgb(170, 180, 190), 3);
    c.strokeLine({17, 4}, {17, 30});
    c.strokeLine({4, 17}, {30, 17});
  });
  put("userCenter_coverLocked", {24, 28}, [](gfx::Canvas& c) {
    roundStroke(c, kWhite, 2.5);
    c.beginPath();
    c.moveTo({6, 13});
    c.lineTo({6, 9});
    // Over the top: from the left leg's end up round to the right leg.
    c.addArc({12, 9}, 6, M_PI, 2 * M_PI, true);
    // The arc ends at angle 2π, that is (18, 9), so the right leg runs straight down to 13. The
    // body starts at 12, so both legs tuck into it.
    c.lineTo({18, 13});
    c.strokePath();
    c.setFillColor(kWhite);
    c.fill(gfx::Path::roundedRect({2, 12, 20, 15}, 3));
    c.setFillColor(gfx::Color::rgb(209, 209, 209));
    // The keyhole is a round head with a short slot below it, in grey on the white body.
    c.fillEllipse({10, 16.5, 4, 4});
    c.fillRect({11.2, 19, 1.6, 4});
  });
  put("userCenter_income_mouth", {10, 6}, [](gfx::Canvas& c) {
    c.setFillColor(kWhite);
    c.beginPath();
    c.moveTo({0, 0});
    c.lineTo({10, 0});
    c.lineTo({5, 6});
    c.closePath();
    c.fillPath();
  });
  put("userCenter_income_desc", {20, 20}, [](gfx::Canvas& c) {
    roundStroke(c, kWhite, 1.5);
    c.strokeEllipse({1.5, 1.5, 17, 17});
    c.strokeLine({10, 9}, {10, 14.5});
    c.setFillColor(kWhite);
    c.fillEllipse({9, 5, 2, 2});
  });
  put("share_userCenter_back", {22, 22}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color(0, 0, 0, 0.25));
    c.fillEllipse({0, 0, 22, 22});
    roundStroke(c, kWhite, 2);
    chevron(c, {13, 5.5}, {7.5, 11}, {13, 16.5});
  });
  put("share_arrow_next", {8, 13}, [](gfx::Canvas& c) {
    roundStroke(c, gfx::Color::rgb(199, 199, 204), 1.6);
    chevron(c, {1.5, 1.5}, {6.5, 6.5}, {1.5, 11.5});
  });
  put("live_empty_tip", {110, 84}, [](gfx::Canvas& c) {
    const gfx::Color line = gfx::Color::rgb(190, 200, 208);
    c.setFillColor(gfx::Color::rgb(238, 242, 245));
    c.fillEllipse({10, 66, 90, 14});
    roundStroke(c, line, 2);
    c.setFillColor(kWhite);
    c.fill(gfx::Path::roundedRect({24, 30, 62, 40}, 4));
    c.stroke(gfx::Path::roundedRect({24, 30, 62, 40}, 4));
    // Used as a tray lid, the chevron rises from the box's top-left corner to the lid's top and
    // runs across it; the next line closes the right side.
    chevron(c, {24, 30}, {36, 16}, {74, 16});
    c.strokeLine({74, 16}, {86, 30});
    c.strokeLine({42, 46}, {68, 46});
  });
  put("live_freeze_tip", {110, 90}, [](gfx::Canvas& c) {
    c.setFillColor(kUserCentreBlue);
    c.fill(gfx::Path::roundedRect({8, 8, 72, 50}, 12));
    c.beginPath();
    c.moveTo({24, 56});
    c.lineTo({20, 70});
    c.lineTo({38, 57});
    c.closePath();
    c.fillPath();
    c.setFillColor(kWhite);
    for (int i = 0; i < 3; ++i)
      c.fillEllipse({26.0 + i * 14, 29, 8, 8});
    c.setFillColor(gfx::Color::rgb(182, 226, 246));
    // The lighter second bubble is drawn last so that it overlaps the first bubble's lower right.
    c.fill(gfx::Path::roundedRect({56, 40, 46, 34}, 10));
  });
  put("att_card_bg", {151, 88}, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(246, 248, 250));
    c.fill(gfx::Path::roundedRect({0.5, 0.5, 150, 87}, 6));
    c.setStrokeColor(gfx::Color::rgb(190, 198, 206));
    c.setLineWidth(1);
    const std::array<double, 2> dash{5, 4};
    c.setLineDash(0, dash);
    c.stroke(gfx::Path::roundedRect({1, 1, 149, 86}, 6));
    // The dash is cleared here; without this the camera's outline would inherit the dashed stroke.
    c.setLineDash(0, {});
    camera(c, {62, 30, 28, 24}, gfx::Color::rgb(170, 180, 190));
  });
  put("att_card_sample", {151, 88}, [](gfx::Canvas& c) { card(c, {151, 88}, false); });
  put("att_card_sample_back", {151, 88}, [](gfx::Canvas& c) { card(c, {151, 88}, true); });
  put("att_direction_down", {12, 7}, [](gfx::Canvas& c) {
    roundStroke(c, gfx::Color::rgb(160, 166, 174), 1.5);
    chevron(c, {1, 1}, {6, 6}, {11, 1});
  });
  put("att_require", {16, 16}, [](gfx::Canvas& c) {
    c.setFillColor(kUserCentreBlue);
    c.fillEllipse({0, 0, 16, 16});
    roundStroke(c, kWhite, 1.6);
    c.strokeLine({8, 7}, {8, 12});
    c.setFillColor(kWhite);
    c.fillEllipse({7, 3.2, 2, 2});
  });
  put("user_check_passed", {235, 235}, [](gfx::Canvas& c) {
    tickCircle(c, {235, 235}, gfx::Color::rgb(76, 200, 120));
  });
  put("user_checking", {235, 235}, [](gfx::Canvas& c) {
    c.setFillColor(kUserCentreBlue);
    c.fillEllipse({4, 4, 227, 227});
    roundStroke(c, kWhite, 12);
    c.strokeEllipse({62, 62, 111, 111});
    // Clock hands start from the centre, 117.5 or half of 235: one points to twelve and one down
    // to the right.
    c.strokeLine({117.5, 117.5}, {117.5, 84});
    c.strokeLine({117.5, 117.5}, {142, 130});
  });
  return ok;
}
