#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The live site under "/live" (the anchor's assistant calls, the in-room tab panel, the online
// heartbeat, the room meta "api/room_info"). Anchor calls
// need a valid access key (-101 otherwise); every call needs a correct signature (-3).
class LiveSite {
 public:
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
  // The "data" of the room information (caller holds the state's lock).
  static nlohmann::ordered_json roomInfoData(const SiteState::Room& room,
                                             const SiteState::Account& account);
};

}  // namespace sitesim
