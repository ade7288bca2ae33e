#include "site-sim/CrowdPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>

#include "site-sim/Png.h"
#include "site-sim/Reply.h"
#include "site-sim/Request.h"

namespace sitesim {

namespace {

using Rgba = std::array<uint8_t, 4>;
// The colour of a pixel centre in unit coordinates (0...1 both ways), or clear.
using Shader = std::function<Rgba(double x, double y)>;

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
  const double cx = std::clamp(x, x0 + r, x1 - r);
  const double cy = std::clamp(y, y0 + r, y1 - r);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && std::hypot(x - cx, y - cy) <= r;
}

// Distance from (x, y) to the segment a-b.
double toSegment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

constexpr Rgba kClear = {0, 0, 0, 0};

Rgba latiao(double x, double y) {
  // A chilli-red stick, lying aslant, with darker spots.
  if (toSegment(x, y, 0.2, 0.8, 0.8, 0.2) > 0.11)
    return kClear;
  if (std::fmod((x + y) * 10, 1.0) < 0.15)
    return {170, 30, 20, 255};
  return {232, 72, 40, 255};
}

Rgba television(double x, double y) {
  if (toSegment(x, y, 0.35, 0.08, 0.48, 0.22) < 0.03 ||
      toSegment(x, y, 0.65, 0.08, 0.52, 0.22) < 0.03)
    return {90, 170, 230, 255};
  if (inRoundedRect(x, y, 0.22, 0.3, 0.78, 0.72, 0.06))
    return {235, 246, 255, 255};
  if (inRoundedRect(x, y, 0.1, 0.2, 0.9, 0.82, 0.1))
    return {90, 170, 230, 255};
  if ((std::abs(x - 0.3) < 0.05 || std::abs(x - 0.7) < 0.05) && y > 0.82 && y < 0.92)
    return {60, 130, 190, 255};
  return kClear;
}

Rgba goldKey(double x, double y) {
  const double ring = std::hypot(x - 0.32, y - 0.35);
  if (ring < 0.2 && ring > 0.09)
    return {245, 190, 40, 255};
  if (toSegment(x, y, 0.45, 0.48, 0.85, 0.88) < 0.05 ||
      toSegment(x, y, 0.7, 0.73, 0.62, 0.81) < 0.04)
    return {245, 190, 40, 255};
  return kClear;
}

Rgba flower(double x, double y) {
  // Five pink petals round a yellow heart, on a green stem with a leaf.
  const double cx = 0.5, cy = 0.38;
  if (std::hypot(x - cx, y - cy) < 0.08)
    return {250, 205, 60, 255};
  for (int petal = 0; petal < 5; ++petal) {
    const double angle = petal * 2 * std::numbers::pi / 5 - std::numbers::pi / 2;
    if (std::hypot(x - (cx + 0.16 * std::cos(angle)), y - (cy + 0.16 * std::sin(angle))) < 0.1)
      return {245, 120, 170, 255};
  }
  if (toSegment(x, y, 0.5, 0.5, 0.5, 0.92) < 0.025)
    return {70, 160, 80, 255};
  if (std::hypot((x - 0.61) / 1.8, y - 0.72) < 0.05)
    return {90, 185, 95, 255};
  return kClear;
}

Rgba parcel(double x, double y) {
  if (std::abs(x - 0.5) < 0.06 || std::abs(y - 0.45) < 0.06)
    return inRoundedRect(x, y, 0.15, 0.25, 0.85, 0.85, 0.05) ? Rgba{250, 220, 90, 255} : kClear;
  return inRoundedRect(x, y, 0.15, 0.25, 0.85, 0.85, 0.05) ? Rgba{160, 110, 220, 255} : kClear;
}

}  // namespace

std::string CrowdPictures::giftPath(int64_t giftId) {
  return "/pictures/gift/" + std::to_string(giftId) + ".png";
}

std::string CrowdPictures::drawGift(int64_t giftId) {
  switch (giftId) {
    case 1:
      return paint(kGiftSide, latiao);
    case 2:
      return paint(kGiftSide, television);
    case 3:
      return paint(kGiftSide, goldKey);
    case 4:
      return paint(kGiftSide, flower);
    default:
      return paint(kGiftSide, parcel);
  }
}

std::string CrowdPictures::drawBadge(const std::string& name) {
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
  const std::string origin = http.origin();
  {
    std::lock_guard lock(state->mutex());
    for (auto& gift : state->gifts) {
      const int64_t id = gift.value("id", int64_t{0});
      gift["img"] = origin + giftPath(id);
      gift["gif_url"] = origin + giftPath(id);
    }
  }
  auto pictureName = [](const Request& request, std::string_view prefix) -> std::string {
    std::string name = request.path.substr(prefix.size());
    if (name.size() < 5 || !name.ends_with(".png"))
      return {};
    return name.substr(0, name.size() - 4);
  };
  http.routePrefix("GET", "/pictures/gift/", [pictureName](const Request& request) {
    const std::string name = pictureName(request, "/pictures/gift/");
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
