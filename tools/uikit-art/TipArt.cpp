#include "TipArt.h"

#include <array>
#include <numbers>

#include "ArtPalette.h"
#include "platform/gfx/Path.h"

// The pictures of the image alerts: each is the alert's main content (the stop alert has no
// message at all), drawn on a square that the alert shows at the width of its card less its
// margins, so they read at a glance: one large sign on a pale disc, one coloured accent.
namespace {

constexpr double kSide = 235;
const gfx::Color kTipDeepBlue = gfx::Color::rgb(10, 142, 214);
const gfx::Color kRed = gfx::Color::rgb(235, 87, 87);
const gfx::Color kOrange = gfx::Color::rgb(255, 160, 40);
const gfx::Color kTipGrey = gfx::Color::rgb(176, 190, 197);

void disc(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(230, 246, 253));
  c.fillEllipse({12, 12, kSide - 24, kSide - 24});
}

void round(gfx::Canvas& c, gfx::Color color, double width) {
  c.setStrokeColor(color);
  c.setLineWidth(width);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
}

// A badge at the lower right of the sign: a coloured disc with a white rim.
void badge(gfx::Canvas& c, gfx::Point centre, double radius, gfx::Color color) {
  c.setFillColor(kWhite);
  c.fillEllipse({centre.x - radius - 5, centre.y - radius - 5, 2 * radius + 10, 2 * radius + 10});
  c.setFillColor(color);
  c.fillEllipse({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
}

// A broadcasting camera: the body with its lens hood to the right and a small "on air" light.
void camera(gfx::Canvas& c, gfx::Color body) {
  c.setFillColor(body);
  c.fill(gfx::Path::roundedRect({46, 78, 104, 76}, 14));
  c.beginPath();
  c.moveTo({146, 104});
  c.lineTo({186, 82});
  c.lineTo({186, 150});
  c.lineTo({146, 128});
  c.closePath();
  c.fillPath();
  c.setFillColor(kWhite);
  c.fillEllipse({62, 92, 16, 16});
}

// The stop alert: the camera still on the air, with the red stop sign over it.
void stopTip(gfx::Canvas& c) {
  disc(c);
  camera(c, kAccentBlue);
  badge(c, {160, 160}, 30, kRed);
  c.setFillColor(kWhite);
  c.fill(gfx::Path::roundedRect({147, 147, 26, 26}, 4));
}

// The network tip: the Wi-Fi fan gone grey and struck through.
void losePowerTip(gfx::Canvas& c) {
  disc(c);
  const gfx::Point centre{117.5, 158};
  round(c, kTipGrey, 13);
  for (double r : {86.0, 58.0, 30.0}) {
    c.beginPath();
    c.addArc(centre, r, std::numbers::pi * 1.25, std::numbers::pi * 1.75, true);
    c.strokePath();
  }
  c.setFillColor(kTipGrey);
  c.fillEllipse({centre.x - 9, centre.y - 9, 18, 18});
  round(c, kRed, 12);
  c.strokeLine({62, 62}, {174, 174});
  round(c, gfx::Color::rgb(230, 246, 253), 6);
  c.strokeLine({70, 54}, {182, 166});
}

// A screen on its stand: the live room.
void screen(gfx::Canvas& c, gfx::Color frame) {
  c.setFillColor(frame);
  c.fill(gfx::Path::roundedRect({40, 58, 156, 106}, 12));
  c.setFillColor(kWhite);
  c.fill(gfx::Path::roundedRect({52, 70, 132, 82}, 6));
  c.fillRect({108, 164, 20, 16});
  c.setFillColor(frame);
  c.fill(gfx::Path::roundedRect({82, 178, 72, 10}, 5));
}

// The room-lock tip: the room's screen behind a padlock.
void illegalTip(gfx::Canvas& c) {
  disc(c);
  screen(c, kTipGrey);
  round(c, kOrange, 11);
  c.beginPath();
  c.addArc({117.5, 104}, 22, std::numbers::pi, 0, true);
  c.lineTo({139.5, 118});
  c.moveTo({95.5, 118});
  c.lineTo({95.5, 104});
  c.strokePath();
  c.setFillColor(kOrange);
  c.fill(gfx::Path::roundedRect({82, 114, 71, 56}, 9));
  c.setFillColor(kWhite);
  c.fillEllipse({110.5, 128, 14, 14});
  c.fillRect({114.5, 138, 6, 18});
}

// The cut-off tip: the room's plug pulled from its socket, the line between them broken.
void cutOffTip(gfx::Canvas& c) {
  disc(c);
  // The cable from the left and the plug at its end.
  round(c, kTipGrey, 10);
  c.beginPath();
  c.moveTo({28, 150});
  c.curveTo({56, 150}, {54, 118}, {76, 118});
  c.strokePath();
  c.setFillColor(kAccentBlue);
  c.fill(gfx::Path::roundedRect({74, 96, 34, 44}, 8));
  c.setFillColor(kTipDeepBlue);
  c.fill(gfx::Path::roundedRect({106, 104, 14, 8}, 2));
  c.fill(gfx::Path::roundedRect({106, 124, 14, 8}, 2));
  // The socket on the right, and its cable on.
  c.setFillColor(kAccentBlue);
  c.fill(gfx::Path::roundedRect({150, 92, 36, 52}, 8));
  c.setFillColor(kWhite);
  c.fill(gfx::Path::roundedRect({157, 104, 10, 8}, 2));
  c.fill(gfx::Path::roundedRect({157, 124, 10, 8}, 2));
  round(c, kTipGrey, 10);
  c.beginPath();
  c.moveTo({186, 118});
  c.curveTo({200, 118}, {200, 86}, {212, 80});
  c.strokePath();
  // The break: a red zig-zag in the gap.
  round(c, kRed, 6);
  c.beginPath();
  c.moveTo({136, 82});
  c.lineTo({128, 104});
  c.lineTo({140, 114});
  c.lineTo({130, 138});
  c.strokePath();
  c.strokeLine({124, 70}, {118, 80});
  c.strokeLine({144, 150}, {150, 160});
}

// The bind-phone tip: a phone joined by a link to the account.
void bindPhoneTip(gfx::Canvas& c) {
  disc(c);
  c.setFillColor(kAccentBlue);
  c.fill(gfx::Path::roundedRect({72, 40, 82, 150}, 14));
  c.setFillColor(kWhite);
  c.fill(gfx::Path::roundedRect({80, 58, 66, 108}, 4));
  c.fill(gfx::Path::roundedRect({104, 47, 18, 4}, 2));
  c.fillEllipse({107, 172, 12, 12});
  // The two links, one through the other, over the phone's lower right.
  c.save();
  c.translate(156, 154);
  c.rotate(-std::numbers::pi / 4);
  for (double x : {-30.0, 2.0}) {
    c.setStrokeColor(kWhite);
    c.setLineWidth(18);
    c.stroke(gfx::Path::roundedRect({x, -13, 42, 26}, 13));
    c.setStrokeColor(kOrange);
    c.setLineWidth(9);
    c.stroke(gfx::Path::roundedRect({x, -13, 42, 26}, 13));
  }
  c.restore();
}

}  // namespace

bool writeTipArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  ok &= write(images / "live_stop_tip@2x.png", {kSide, kSide}, stopTip);
  ok &= write(images / "live_lose_power@2x.png", {kSide, kSide}, losePowerTip);
  ok &= write(images / "live_illegal_tip@2x.png", {kSide, kSide}, illegalTip);
  ok &= write(images / "live_cutOff_tip@2x.png", {kSide, kSide}, cutOffTip);
  ok &= write(images / "live_bindPhone_tip@2x.png", {kSide, kSide}, bindPhoneTip);
  return ok;
}
