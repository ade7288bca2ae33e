#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The pictures the viewer crowd's gifts and badges point at, served from the simulator's own
// origin: "/pictures/gift/<id>.png" (a drawn picture of its own for each catalogue id, a plain
// parcel for any other) and "/pictures/badge/<year|month>.png". install() also points the gift
// catalogue's "img" and "gif_url" there, so the room's gift images load from the simulator.
class CrowdPictures {
 public:
  static constexpr int kGiftSide = 80;
  static constexpr int kBadgeSide = 32;

  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
  static std::string giftPath(int64_t giftId);
  static std::string drawGift(int64_t giftId);
  // Null text for a badge name the simulator does not draw.
  static std::string drawBadge(const std::string& name);
};

}  // namespace sitesim
