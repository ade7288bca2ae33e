/*
 * Gives the simulated site handlers shared helpers: parameter lookup over the same pair list the
 * signature covers, the signature gate, and the caller's account found from its access_key
 * session. It also provides the -101 refusal, host-relative links and strict integer parsing.
 * caller reads sessions and accounts, so it must run with the state's lock held.
 */
#include "site-sim/SiteCommon.h"

#include <charconv>
#include <chrono>

#include "site-sim/JsonEnvelope.h"
#include "site-sim/Signature.h"

namespace sitesim {

Request::Pairs SiteCommon::params(const Request& request) {
  return Signature::signedParams(request);
}

std::optional<std::string> SiteCommon::param(const Request& request, std::string_view name) {
  // Returns the first pair with this name and ignores any later duplicate; params() rebuilds the
  // pair list on every call.
  for (const auto& [key, value] : params(request))
    if (key == name)
      return value;
  return std::nullopt;
}

std::string SiteCommon::paramOr(const Request& request,
                                std::string_view name,
                                std::string_view fallback) {
  return param(request, name).value_or(std::string(fallback));
}

int64_t SiteCommon::now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<Reply> SiteCommon::checkSignature(const Request& request) {
  return Signature::check(request);
}

SiteState::Account* SiteCommon::caller(SiteState& state, const Request& request) {
  auto key = param(request, "access_key");
  if (!key)
    return nullptr;
  // The session is checked at the current wall-clock second. An expired session, or one whose mid
  // has no account, gives nullptr.
  auto session = state.session(*key, now());
  return session ? state.accountByMid(session->mid) : nullptr;
}

Reply SiteCommon::notLoggedIn() {
  return JsonEnvelope::error(-101, "帐号未登录").reply();
}

std::string SiteCommon::linkFor(const Request& request, const std::string& link) {
  if (!link.starts_with('/'))
    return link;
  return "http://" + request.header("Host").value_or("127.0.0.1") + link;
}

std::optional<int64_t> SiteCommon::number(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so the end test rejects trailing text. "-12" gives
  // -12, while "12a", " 12", "+12" and out-of-range values give nullopt. Empty text is refused as
  // well.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

}  // namespace sitesim
