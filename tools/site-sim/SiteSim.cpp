#include "site-sim/SiteSim.h"

#include "site-sim/JsonEnvelope.h"

namespace sitesim {

SiteSim::SiteSim() {
  installRoutes();
}

SiteSim::~SiteSim() {
  stop();
}

bool SiteSim::start(uint16_t httpPort, std::string* error) {
  return http_.start(httpPort, error);
}

void SiteSim::stop() {
  http_.stop();
}

void SiteSim::installRoutes() {
  // A liveness answer for scripts and people checking that the simulator is up.
  http_.route("GET", "/", [](const Request&) {
    return JsonEnvelope::ok({{"service", "site-sim"}}).reply();
  });
}

}  // namespace sitesim
