/*
 * Registers every service site on one HTTP server over one SiteState, making a new one when none
 * is given. The SiteSim overload does the same on the simulator's server and then hooks its
 * comment servers to the state's room endings.
 */
#include "site-sim/ServiceSites.h"

#include "site-sim/AccountSite.h"
#include "site-sim/CdnScheduler.h"
#include "site-sim/ConfigSite.h"
#include "site-sim/CrowdPictures.h"
#include "site-sim/LiveSite.h"
#include "site-sim/PassportSite.h"

namespace sitesim {

std::shared_ptr<SiteState> ServiceSites::install(HttpServer& http,
                                                 std::shared_ptr<SiteState> state) {
  if (!state)
    state = std::make_shared<SiteState>();
  LiveSite::install(http, state);
  AccountSite::install(http, state);
  PassportSite::install(http, state);
  // These two take no state.
  ConfigSite::install(http);
  CdnScheduler::install(http);
  CrowdPictures::install(http, state);
  return state;
}

std::shared_ptr<SiteState> ServiceSites::install(SiteSim& sim, std::shared_ptr<SiteState> state) {
  state = install(sim.http(), std::move(state));
  sim.tellRoomEndings(state);
  return state;
}

}  // namespace sitesim
