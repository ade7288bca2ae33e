#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The passport site under "/passport": access-key check and renewal, phone check, SMS codes
// (behind the picture captcha the first time a phone asks), registration by phone and password
// reset; "/passport/sms/peek[?tel=N]" tells the SMS code sent last, in plain text.
class PassportSite {
 public:
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
};

}  // namespace sitesim
