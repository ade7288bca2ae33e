/*
 * Draws the simulator's gift and badge pictures as PNGs and serves them. Each picture comes from a
 * shader, a function from a pixel centre's unit coordinates to an RGBA colour; paint() samples it
 * over a square and passes the pixels to Png::encode. The shaders build their shapes from rounded
 * rectangles, segment distances, polygons and circles. install() points the SiteState gift
 * catalogue at these routes and registers them, and the routes answer 404 for any name that is not
 * drawn.
 */
#include "site-sim/CrowdPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <vector>

#include "site-sim/Png.h"
#include "site-sim/Reply.h"
#include "site-sim/Request.h"

namespace sitesim {

namespace {

using Rgba = std::array<uint8_t, 4>;
// The colour of a pixel centre in unit coordinates (0...1 both ways), or clear.
using Shader = std::function<Rgba(double x, double y)>;

// Samples at pixel centres, row by row from the top with y growing downward: for side 80 the first
// sample is at (0.00625, 0.00625).
std::string paint(int side, const Shader& shader) {
  std::string pixels;
  pixels.reserve(static_cast<size_t>(side * side * 4));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const Rgba c = shader((x + 0.5) / side, (y + 0.5) / side);
      pixels.append(reinterpret_cast<const char*>(c.data()), 4);
    }
  }
  return Png::encode(side, side, Png::Channels::Rgba, pixels);
}

bool inRoundedRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
  // The point is clamped into the rectangle shrunk by r, and it is inside when it lies within r of
  // that clamped point. Corners are therefore arcs of radius r: for the badge, the corner (0.03,
  // 0.03) is 0.28 from (0.23, 0.23), more than 0.2, so it is clear.
  const double cx = std::clamp(x, x0 + r, x1 - r);
  const double cy = std::clamp(y, y0 + r, y1 - r);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && std::hypot(x - cx, y - cy) <= r;
}

// Distance from (x, y) to the segment a-b.
double toSegment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  // The projection onto the segment is clamped to 0..1, so points beyond either end are measured
  // to that end.
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

constexpr Rgba kClear = {0, 0, 0, 0};

Rgba latiao(double x, double y) {
  // A chilli-red stick, lying aslant, with darker spots.
  if (toSegment(x, y, 0.2, 0.8, 0.8, 0.2) > 0.11)
    return kClear;
  // Pixels are darker wherever the fractional part of (x+y)*10 is below 0.15.
  if (std::fmod((x + y) * 10, 1.0) < 0.15)
    return {170, 30, 20, 255};
  return {232, 72, 40, 255};
}

// Whether (x, y) lies inside the polygon through `corners` (even-odd rule).
bool inPolygon(double x, double y, const std::vector<std::array<double, 2>>& corners) {
  bool inside = false;
  // j trails i and starts at the last corner, so the closing edge is tested too. Each edge
  // crossing the ray running right from the point flips `inside`.
  for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
    const auto [xi, yi] = corners[i];
    const auto [xj, yj] = corners[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
      inside = !inside;
  }
  return inside;
}

Rgba novaLamp(double x, double y) {
  // A five-pointed yellow star with a pale glow round it, on a small grey stand.
  static const std::vector<std::array<double, 2>> star = [] {
    std::vector<std::array<double, 2>> corners;
    for (int i = 0; i < 10; ++i) {
      const double radius = i % 2 == 0 ? 0.34 : 0.15;
      const double angle = i * std::numbers::pi / 5 - std::numbers::pi / 2;
      corners.push_back({0.5 + radius * std::cos(angle), 0.42 + radius * std::sin(angle)});
    }
    return corners;
  }();
  // The order of the tests sets the layering: star, stand, post, and last the glow with alpha 90,
  // shown only where nothing else is.
  if (inPolygon(x, y, star))
    return std::hypot(x - 0.5, y - 0.42) < 0.09 ? Rgba{255, 240, 150, 255}
                                                : Rgba{255, 200, 40, 255};
  if (inRoundedRect(x, y, 0.3, 0.84, 0.7, 0.93, 0.04))
    return {120, 120, 135, 255};
  if (toSegment(x, y, 0.5, 0.7, 0.5, 0.86) < 0.035)
    return {150, 150, 165, 255};
  if (std::hypot(x - 0.5, y - 0.42) < 0.4)
    return {255, 230, 120, 90};
  return kClear;
}

Rgba signalTower(double x, double y) {
  // A lattice tower with a red light on top, sending out two orange arcs.
  const double lx = 0.5, ly = 0.3;
  // For each radius, a ring 0.05 wide around the light is kept only between 0.35 and 1.1 radians
  // from straight up, on both sides.
  for (const double radius : {0.13, 0.22}) {
    const double d = std::hypot(x - lx, y - ly);
    const double fromUp = std::abs(std::atan2(x - lx, ly - y));
    if (std::abs(d - radius) < 0.025 && fromUp > 0.35 && fromUp < 1.1)
      return {250, 150, 50, 255};
  }
  if (std::hypot(x - lx, y - ly) < 0.055)
    return {230, 60, 50, 255};
  const double left = 0.27, right = 0.73, foot = 0.92;
  // The legs meet under the light; cross bars and braces between them.
  const auto legX = [&](double atY, double footX) {
    return lx + (footX - lx) * (atY - ly) / (foot - ly);
  };
  bool steel =
      toSegment(x, y, lx, ly, left, foot) < 0.03 || toSegment(x, y, lx, ly, right, foot) < 0.03;
  const double bars[] = {0.5, 0.7, foot};
  // Each height gets a bar; from the second bar on, two crossing braces join it to the bar above.
  // The loop stops at the first hit.
  for (size_t i = 0; i < std::size(bars) && !steel; ++i) {
    const double at = bars[i];
    steel = toSegment(x, y, legX(at, left), at, legX(at, right), at) < 0.022;
    if (!steel && i > 0) {
      const double above = bars[i - 1];
      steel = toSegment(x, y, legX(above, left), above, legX(at, right), at) < 0.016 ||
              toSegment(x, y, legX(above, right), above, legX(at, left), at) < 0.016;
    }
  }
  return steel ? Rgba{70, 110, 160, 255} : kClear;
}

Rgba flower(double x, double y) {
  // Five pink petals round a yellow heart, on a green stem with a leaf.
  const double cx = 0.5, cy = 0.38;
  // The heart is tested first so the overlapping petals do not cover it.
  if (std::hypot(x - cx, y - cy) < 0.08)
    return {250, 205, 60, 255};
  for (int petal = 0; petal < 5; ++petal) {
    // Petal centres lie 0.16 from the heart, every 72 degrees, the first straight up at (0.5,
    // 0.22).
    const double angle = petal * 2 * std::numbers::pi / 5 - std::numbers::pi / 2;
    if (std::hypot(x - (cx + 0.16 * std::cos(angle)), y - (cy + 0.16 * std::sin(angle))) < 0.1)
      return {245, 120, 170, 255};
  }
  if (toSegment(x, y, 0.5, 0.5, 0.5, 0.92) < 0.025)
    return {70, 160, 80, 255};
  // Dividing the x offset by 1.8 makes the leaf an ellipse 0.09 wide on each side of its centre
  // and 0.05 tall.
  if (std::hypot((x - 0.61) / 1.8, y - 0.72) < 0.05)
    return {90, 185, 95, 255};
  return kClear;
}

Rgba parcel(double x, double y) {
  // Bands 0.12 wide through x = 0.5 and y = 0.45 are yellow inside the box; the rest of the
  // rounded box is purple.
  if (std::abs(x - 0.5) < 0.06 || std::abs(y - 0.45) < 0.06)
    return inRoundedRect(x, y, 0.15, 0.25, 0.85, 0.85, 0.05) ? Rgba{250, 220, 90, 255} : kClear;
  return inRoundedRect(x, y, 0.15, 0.25, 0.85, 0.85, 0.05) ? Rgba{160, 110, 220, 255} : kClear;
}

}  // namespace

std::string CrowdPictures::giftPath(int64_t giftId) {
  // Gift 4 gives "/pictures/gift/4.png"; the same path is used for the catalogue links and for the
  // route.
  return "/pictures/gift/" + std::to_string(giftId) + ".png";
}

std::string CrowdPictures::drawGift(int64_t giftId) {
  // Any id outside 1 to 4, including 0 and negative ids, is drawn as the parcel.
  switch (giftId) {
    case 1:
      return paint(kGiftSide, latiao);
    case 2:
      return paint(kGiftSide, novaLamp);
    case 3:
      return paint(kGiftSide, signalTower);
    case 4:
      return paint(kGiftSide, flower);
    default:
      return paint(kGiftSide, parcel);
  }
}

std::string CrowdPictures::drawBadge(const std::string& name) {
  // Only "year" and "month" are drawn; any other name returns an empty string, which the badge
  // route turns into 404.
  Rgba fill;
  if (name == "year")
    fill = {255, 162, 66, 255};
  else if (name == "month")
    fill = {251, 114, 153, 255};
  else
    return {};
  return paint(kBadgeSide, [fill](double x, double y) {
    return inRoundedRect(x, y, 0.03, 0.03, 0.97, 0.97, 0.2) ? fill : kClear;
  });
}

void CrowdPictures::install(HttpServer& http, std::shared_ptr<SiteState> state) {
  // The origin is read once, so the catalogue links use the origin the server had when install
  // ran.
  const std::string origin = http.origin();
  {
    std::lock_guard lock(state->mutex());
    for (auto& gift : state->gifts) {
      // A gift without an id is given id 0 and links to the parcel picture.
      const int64_t id = gift.value("id", int64_t{0});
      gift["img"] = origin + giftPath(id);
      gift["gif_url"] = origin + giftPath(id);
    }
  }
  // Strips the prefix and ".png". At least one character must come before ".png", so a bare ".png"
  // gives an empty name.
  auto pictureName = [](const Request& request, std::string_view prefix) -> std::string {
    std::string name = request.path.substr(prefix.size());
    if (name.size() < 5 || !name.ends_with(".png"))
      return {};
    return name.substr(0, name.size() - 4);
  };
  http.routePrefix("GET", "/pictures/gift/", [pictureName](const Request& request) {
    const std::string name = pictureName(request, "/pictures/gift/");
    // Only digits are accepted, and at most nine of them, so std::stoll neither throws nor
    // overflows; "007.png" draws gift 7.
    if (name.empty() || name.size() > 9 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return Reply::withStatus(404);
    return Reply::bytes(drawGift(std::stoll(name)), "image/png");
  });
  http.routePrefix("GET", "/pictures/badge/", [pictureName](const Request& request) {
    std::string png = drawBadge(pictureName(request, "/pictures/badge/"));
    if (png.empty())
      return Reply::withStatus(404);
    return Reply::bytes(std::move(png), "image/png");
  });
}

}  // namespace sitesim
