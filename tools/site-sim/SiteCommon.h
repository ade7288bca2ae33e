#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "site-sim/Reply.h"
#include "site-sim/Request.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// What the simulated sites share: the signature gate, parameter look-up and the clock.
class SiteCommon {
 public:
  // The signed parameters of a request (query when it carries "sign", else the form body).
  static Request::Pairs params(const Request& request);
  static std::optional<std::string> param(const Request& request, std::string_view name);
  static std::string paramOr(const Request& request,
                             std::string_view name,
                             std::string_view fallback = {});
  // Seconds since 1970, real time.
  static int64_t now();
  // The refusal for a missing or wrong signature, else nullopt.
  static std::optional<Reply> checkSignature(const Request& request);
  // A handler wrapped so that it runs only for correctly signed requests.
  template <class F>
  static auto signedOnly(F handler) {
    return [handler](const Request& request) -> Reply {
      if (auto refusal = checkSignature(request))
        return *refusal;
      return handler(request);
    };
  }
  // The account of the request's "access_key" while its session is valid (caller holds the
  // state's lock).
  static SiteState::Account* caller(SiteState& state, const Request& request)
      REQUIRES(state.mutex());
  // The refusal of a call that needs a logged-in account.
  static Reply notLoggedIn();
  // A link the site keeps as a path of its own ("/live/cover/301.jpg") made whole on the host
  // the request came to; any other link as it is.
  static std::string linkFor(const Request& request, const std::string& link);
  // A decimal text's value; nullopt when it is not one.
  static std::optional<int64_t> number(std::string_view text);
};

}  // namespace sitesim
