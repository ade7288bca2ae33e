#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The live site's calls of the broadcasting room's panels: the room's shield keywords
// ("mhand/Assistant/getShieldKeyword" and "setShieldKeyword") and the hot topics
// ("Assistant/TopicList"). Signed POSTs; the keyword calls need a valid access key and the
// caller's own room ("roomId"), answer the room's whole list oldest first, ignore a keyword
// added twice or deleted while absent, and refuse a missing keyword or type with -400.
class RoomPanelSite {
 public:
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
};

}  // namespace sitesim
