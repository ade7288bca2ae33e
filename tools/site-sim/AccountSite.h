#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The account site under "/account": the login key and the RSA-encrypted login (with the
// picture captcha after repeated wrong passwords, -105 until the right text), the captcha
// picture, the account's own information and the identity attestation calls.
class AccountSite {
 public:
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
};

}  // namespace sitesim
