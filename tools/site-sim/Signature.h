#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "site-sim/Reply.h"
#include "site-sim/Request.h"

// The client's build settings when the build passes them, else the client's defaults.
#ifndef SITESIM_CLIENT_KEY
#define SITESIM_CLIENT_KEY "7c2f4a9e1b0d3856"
#endif
#ifndef SITESIM_CLIENT_SECRET
#define SITESIM_CLIENT_SECRET "e4b19c7a52d06f38a1c9e27b5d40f863"
#endif

namespace sitesim {

// The check the sites make of a signed request's "sign": the parameters other than "sign"
// (keys ending in "[]" are not signed), sorted by name ignoring case, written as
// name=value with the value percent-encoded (RFC 3986 unreserved characters kept), joined by
// "&", followed by the client secret of the request's "appkey"; MD5 in lower-case hex.
//
// The simulator knows one client key and its secret: the client's build settings
// (CASTNOVA_CLIENT_KEY, CASTNOVA_CLIENT_SECRET) unless a test sets others.
class Signature {
 public:
  static constexpr const char* kDefaultClientKey = SITESIM_CLIENT_KEY;
  static constexpr const char* kDefaultClientSecret = SITESIM_CLIENT_SECRET;

  static void setClient(std::string clientKey, std::string clientSecret);
  static std::string clientKey();
  // The secret of a client key; nullopt for a key the site does not know.
  static std::optional<std::string> secretFor(std::string_view clientKey);

  // The expected "sign" of a parameter list.
  static std::string sign(const Request::Pairs& params, std::string_view secret);
  // The parameters that carry the signature: the query when it holds "sign", else the
  // form-encoded body.
  static Request::Pairs signedParams(const Request& request);
  // True when the request carries the right "sign"; else false with the reason in `*why`.
  static bool isValid(const Request& request, std::string* why = nullptr);
  // What a site answers a request whose signature is missing or wrong: the envelope
  // {"code":-3,"message":"API校验密匙错误","msg":"API校验密匙错误"}; nullopt when it is right.
  static std::optional<Reply> check(const Request& request);

  static std::string md5Hex(std::string_view data);
  static std::string percentEncode(std::string_view text);
};

}  // namespace sitesim
