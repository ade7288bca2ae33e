/*
 * Draws the live room's membership badges, empty-list pictures and gift sender's name background,
 * handing each to the caller's writer. writeLiveArt pairs each helper with a file name and point
 * size and folds every result into one flag; since `&=` always evaluates its right side, a failed
 * write does not stop the later ones.
 */
#include "LiveArt.h"

#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"

namespace {

// A rounded square with one white character: the annual and monthly membership badges.
void membership(gfx::Canvas& c, gfx::Color color, const char* glyph) {
  c.setFillColor(color);
  c.fill(gfx::Path::roundedRect({0.5, 0.5, 15, 15}, 3));
  gfx::TextLayout text(glyph, gfx::Font::boldSystemFont(11), gfx::Color::whiteColor());
  const gfx::Size size = text.size();
  // Centres the glyph: text 8 pt wide starts at x = (16 - 8) / 2 = 4.
  text.draw(c, {(16 - size.width) / 2, (16 - size.height) / 2});
}

// An empty speech bubble with three faint dots: nothing has been said yet.
void emptyList(gfx::Canvas& c, double side) {
  const gfx::Color grey = gfx::Color::rgb(214, 214, 214);
  const double w = side;
  const double h = side * 0.72;
  c.setStrokeColor(grey);
  c.setLineWidth(side / 30);
  c.setLineJoin(gfx::LineJoin::Round);
  gfx::Path bubble =
      gfx::Path::roundedRect({side * 0.05, side * 0.05, w * 0.9, h * 0.75}, side / 8);
  c.stroke(bubble);
  c.beginPath();
  c.moveTo({w * 0.3, h * 0.8});
  c.lineTo({w * 0.26, h * 0.97});
  c.lineTo({w * 0.45, h * 0.8});
  c.strokePath();
  c.setFillColor(grey);
  for (int i = 0; i < 3; ++i) {
    const double r = side / 20;
    const double cx = w * (0.32 + 0.18 * i);
    c.fillEllipse({cx - r, h * 0.42 - r, 2 * r, 2 * r});
  }
}

// The dark, half-clear pill behind a gift sender's line.
void usernameBackground(gfx::Canvas& c) {
  c.setFillColor(gfx::Color(0, 0, 0, 0.35));
  // A radius of half the 21 pt height makes both ends full semicircles.
  c.fill(gfx::Path::roundedRect({0, 0, 100, 21}, 10.5));
}

}  // namespace

bool writeLiveArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  ok &= write(images / "live_dan_year@2x.png", {16, 16},
              [](gfx::Canvas& c) { membership(c, gfx::Color::rgb(255, 162, 66), "年"); });
  ok &= write(images / "live_dan_month@2x.png", {16, 16},
              [](gfx::Canvas& c) { membership(c, gfx::Color::rgb(251, 114, 153), "月"); });
  ok &= write(images / "live_fansempty_ico@2x.png", {100, 80},
              [](gfx::Canvas& c) { emptyList(c, 100); });
  ok &=
      write(images / "live_seempty_ico@2x.png", {80, 64}, [](gfx::Canvas& c) { emptyList(c, 80); });
  ok &= write(images / "live_username_bg@2x.png", {100, 21}, usernameBackground);
  return ok;
}
