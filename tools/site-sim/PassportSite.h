#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The passport site under "/passport": access-key check and renewal, phone check, SMS codes
// (behind the picture captcha), registration by phone and password reset.
class PassportSite {
 public:
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
};

}  // namespace sitesim
