#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteSim.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// Installs every simulated HTTP service of the client over one shared state: the live site
// ("/live"), the account site ("/account"), the passport site ("/passport"), the
// app-configuration service ("/app-config"), the CDN edge scheduler ("/cdn") and the gift and
// badge pictures ("/pictures"). These are the path prefixes the client uses when
// CASTNOVA_SITE_ORIGIN points it at the simulator.
class ServiceSites {
 public:
  static std::shared_ptr<SiteState> install(HttpServer& http,
                                            std::shared_ptr<SiteState> state = nullptr);
  // The same on the simulator's HTTP server, whose comment servers are then told of every room
  // the site takes off the air (SiteSim::tellRoomEndings).
  static std::shared_ptr<SiteState> install(SiteSim& sim,
                                            std::shared_ptr<SiteState> state = nullptr);
};

}  // namespace sitesim
