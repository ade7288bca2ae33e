#include "PrepareArt.h"

#include <array>
#include <numbers>
#include <string>

#include "ArtPalette.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"

namespace {

void shade(gfx::Canvas& c, gfx::Size size, bool darkAtTop) {
  const std::array<gfx::GradientStop, 2> stops{
      gfx::GradientStop{0, gfx::Color::rgb(0, 0, 0, darkAtTop ? 0.5 : 0)},
      gfx::GradientStop{1, gfx::Color::rgb(0, 0, 0, darkAtTop ? 0 : 0.55)}};
  c.drawLinearGradient(stops, {0, 0}, {0, size.height});
}

// The scene-type button's capsule: an outline over a light shade, or white when open.
void capsule(gfx::Canvas& c, bool selected) {
  const gfx::Rect r{1, 1, 62, 26};
  c.setFillColor(selected ? gfx::Color::rgb(255, 255, 255, 0.92) : gfx::Color::rgb(0, 0, 0, 0.25));
  c.fill(gfx::Path::roundedRect(r, 13));
  c.setStrokeColor(kWhite);
  c.setLineWidth(1.2);
  c.stroke(gfx::Path::roundedRect(r, 13));
}

// A phone upright or on its side.
void phone(gfx::Canvas& c, bool landscape) {
  const gfx::Rect body = landscape ? gfx::Rect{3, 8, 26, 16} : gfx::Rect{8, 3, 16, 26};
  c.setStrokeColor(kWhite);
  c.setLineWidth(2);
  c.stroke(gfx::Path::roundedRect(body, 3));
  c.setFillColor(kWhite);
  if (landscape)
    c.fillEllipse({24.5, 14.8, 2.4, 2.4});
  else
    c.fillEllipse({14.8, 24.5, 2.4, 2.4});
}

// Three joined dots: share.
void shareMark(gfx::Canvas& c) {
  c.setStrokeColor(kWhite);
  c.setLineWidth(1.8);
  c.strokeLine({10, 16}, {22, 9});
  c.strokeLine({10, 16}, {22, 23});
  c.setFillColor(kWhite);
  for (gfx::Point p : {gfx::Point{9, 16}, gfx::Point{23, 8.5}, gfx::Point{23, 23.5}})
    c.fillEllipse({p.x - 3.5, p.y - 3.5, 7, 7});
}

// The share panel's card with a small pointer at `pointerX` towards the share button below it.
// The screen puts the panel's bottom on the bottom of the bar's option row, so its lowest
// 45 pt (the row's height) stay clear: the card stands above the option buttons, and the
// pointer ends on the top of the share button's row.
constexpr double kShareRowHeight = 45;

void sharePanel(gfx::Canvas& c, gfx::Size size, double pointerX) {
  const double pointer = 8;
  const double tip = size.height - kShareRowHeight;
  gfx::Path card = gfx::Path::roundedRect({0, 0, size.width, tip - pointer}, 8);
  c.setFillColor(gfx::Color::rgb(20, 24, 32, 0.78));
  c.fill(card);
  c.beginPath();
  c.moveTo({pointerX - pointer, tip - pointer});
  c.lineTo({pointerX, tip});
  c.lineTo({pointerX + pointer, tip - pointer});
  c.closePath();
  c.fillPath();
}

// A round target badge with one character; brighter when chosen.
void target(gfx::Canvas& c, gfx::Color color, const char* glyph, bool selected) {
  c.setFillColor(selected ? color : gfx::Color::rgb(255, 255, 255, 0.18));
  c.fillEllipse({2, 2, 40, 40});
  c.setStrokeColor(selected ? kWhite : color);
  c.setLineWidth(1.5);
  c.strokeEllipse({2, 2, 40, 40});
  gfx::TextLayout text(glyph, gfx::Font::boldSystemFont(15), selected ? kWhite : color);
  const gfx::Size size = text.size();
  text.draw(c, {(44 - size.width) / 2, (44 - size.height) / 2});
}

// A camera with a turning arrow.
void flipCamera(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(0, 0, 0, 0.3));
  c.fillEllipse({0, 0, 36, 36});
  c.setStrokeColor(kWhite);
  c.setLineWidth(1.8);
  c.setLineJoin(gfx::LineJoin::Round);
  c.stroke(gfx::Path::roundedRect({8, 12, 20, 14}, 2.5));
  c.strokeLine({14, 12}, {15.5, 9.5});
  c.strokeLine({15.5, 9.5}, {20.5, 9.5});
  c.strokeLine({20.5, 9.5}, {22, 12});
  c.beginPath();
  c.addArc({18, 19}, 4, std::numbers::pi * 0.15, std::numbers::pi * 1.6, false);
  c.strokePath();
  c.setFillColor(kWhite);
  c.beginPath();
  c.moveTo({21.8, 14.2});
  c.lineTo({22.8, 18});
  c.lineTo({19.2, 17});
  c.closePath();
  c.fillPath();
}

void pen(gfx::Canvas& c) {
  c.save();
  c.translate(7, 7);
  c.rotate(std::numbers::pi / 4);
  c.setFillColor(kWhite);
  c.fillRect({-1.6, -6, 3.2, 9});
  c.beginPath();
  c.moveTo({-1.6, 3.6});
  c.lineTo({0, 6.4});
  c.lineTo({1.6, 3.6});
  c.closePath();
  c.fillPath();
  c.restore();
}

// A small house: the room.
void roomNumber(gfx::Canvas& c) {
  c.setFillColor(kWhite);
  c.beginPath();
  c.moveTo({6, 1});
  c.lineTo({11.5, 5.8});
  c.lineTo({0.5, 5.8});
  c.closePath();
  c.fillPath();
  c.fillRect({2, 5.5, 8, 5.5});
  c.setFillColor(gfx::Color::rgb(0, 0, 0, 0.5));
  c.fillRect({5, 7.5, 2, 3.5});
}

// The dimmer of a first-run guide with a clear ring around the avatar.
void guideBackground(gfx::Canvas& c, gfx::Size size) {
  c.setFillColor(gfx::Color::rgb(0, 0, 0, 0.6));
  c.beginPath();
  c.addRect({0, 0, size.width, size.height});
  c.addEllipse({41 - 31, 46 - 31, 62, 62});
  c.fillPath(gfx::FillRule::EvenOdd);
  c.setStrokeColor(gfx::Color::rgb(255, 255, 255, 0.8));
  c.setLineWidth(1.5);
  c.setLineDash(0, std::array<double, 2>{4, 3});
  c.strokeEllipse({41 - 31, 46 - 31, 62, 62});
}

// A speech bubble with the guide's words; the pointer up at `pointerX` or down.
void bubble(gfx::Canvas& c, gfx::Size size, double pointerX, bool pointerUp, const char* words) {
  const double p = 9;
  const gfx::Rect body = pointerUp ? gfx::Rect{1, p, size.width - 2, size.height - p - 1}
                                   : gfx::Rect{1, 1, size.width - 2, size.height - p - 1};
  c.setFillColor(kAccentBlue);
  c.fill(gfx::Path::roundedRect(body, body.size.height / 2));
  c.beginPath();
  if (pointerUp) {
    c.moveTo({pointerX - p, p + 0.5});
    c.lineTo({pointerX, 0});
    c.lineTo({pointerX + p, p + 0.5});
  } else {
    c.moveTo({pointerX - p, size.height - p - 1.5});
    c.lineTo({pointerX, size.height});
    c.lineTo({pointerX + p, size.height - p - 1.5});
  }
  c.closePath();
  c.fillPath();
  gfx::TextLayout text(words, gfx::Font::systemFont(14), kWhite);
  const gfx::Size t = text.size();
  text.draw(c, {body.origin.x + (body.size.width - t.width) / 2,
                body.origin.y + (body.size.height - t.height) / 2});
}

}  // namespace

bool writePrepareArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  ok &= write(images / "prepare_top_background@2x.png", {375, 120}, [](gfx::Canvas& c) {
    shade(c, {375, 120}, true);
  });
  ok &= write(images / "prepare_bottom_background@2x.png", {375, 180}, [](gfx::Canvas& c) {
    shade(c, {375, 180}, false);
  });
  ok &= write(images / "prepare_clear_normal@2x.png", {64, 28},
              [](gfx::Canvas& c) { capsule(c, false); });
  ok &= write(images / "prepare_clear_select@2x.png", {64, 28},
              [](gfx::Canvas& c) { capsule(c, true); });
  ok &=
      write(images / "prepare_portrait@2x.png", {32, 32}, [](gfx::Canvas& c) { phone(c, false); });
  ok &=
      write(images / "prepare_landscape@2x.png", {32, 32}, [](gfx::Canvas& c) { phone(c, true); });
  ok &= write(images / "prepare_share_normal@2x.png", {32, 32}, shareMark);
  // In portrait the panel's right edge lies 7 pt right of the 32 pt share button's, and the
  // panel is narrow enough to stay on a 375 pt screen; in landscape it is centred on the button.
  ok &= write(images / "prepare_share_portrait@2x.png", {320, 140 + kShareRowHeight},
              [](gfx::Canvas& c) {
                sharePanel(c, {320, 140 + kShareRowHeight}, 320 - 7 - 16);
              });
  ok &= write(images / "prepare_share_landscape@2x.png", {300, 140 + kShareRowHeight},
              [](gfx::Canvas& c) {
                sharePanel(c, {300, 140 + kShareRowHeight}, 150);
              });
  struct Target {
    const char* name;
    gfx::Color color;
    const char* glyph;
  };
  const Target targets[] = {{"qq", gfx::Color::rgb(18, 183, 245), "Q"},
                            {"timeLine", gfx::Color::rgb(80, 200, 90), "圈"},
                            {"sina", gfx::Color::rgb(230, 70, 70), "微"},
                            {"qzone", gfx::Color::rgb(250, 190, 30), "空"},
                            {"friendCircle", gfx::Color::rgb(60, 190, 80), "友"}};
  for (const Target& t : targets) {
    for (bool selected : {false, true}) {
      const std::string name =
          std::string("prepare_") + t.name + (selected ? "_select" : "_normal") + "@2x.png";
      ok &= write(images / name, {44, 44},
                  [t, selected](gfx::Canvas& c) { target(c, t.color, t.glyph, selected); });
    }
  }
  ok &= write(images / "prepare_filp_camera@2x.png", {36, 36}, flipCamera);
  ok &= write(images / "prepare_write_pen@2x.png", {14, 14}, pen);
  ok &= write(images / "prepare_roomNumber@2x.png", {12, 12}, roomNumber);
  ok &= write(images / "prepare_guideBg_portrait@2x.png", {375, 667}, [](gfx::Canvas& c) {
    guideBackground(c, {375, 667});
  });
  ok &= write(images / "prepare_guideBg_landscape@2x.png", {667, 375}, [](gfx::Canvas& c) {
    guideBackground(c, {667, 375});
  });
  ok &= write(images / "prepare_usercenter_guide@2x.png", {190, 44}, [](gfx::Canvas& c) {
    bubble(c, {190, 44}, 39, true, "点击头像进入个人中心");
  });
  // The screen puts this picture's left edge 8 pt inside the 80 pt hole's: the pointer at 32
  // ends over the hole's centre.
  ok &= write(images / "prepare_clear_guide@2x.png", {170, 44}, [](gfx::Canvas& c) {
    bubble(c, {170, 44}, 32, false, "选择直播的场景类型");
  });
  return ok;
}
