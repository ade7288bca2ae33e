/*
 * Computes and checks the MD5 "sign" of a request's parameters against one client key and secret,
 * held in a process-wide record behind a mutex. isValid gets the signed parameters from
 * signedParams and takes the first "sign" and the first "appkey". It looks up the secret with
 * secretFor, recomputes the sign with sign() and compares the two. check turns any failure into
 * the -3 error reply. setClient may replace the pair at any time, and every read takes the same
 * lock.
 */
#include "site-sim/Signature.h"

#include <algorithm>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Crypto.h"
#include "platform/base/Text.h"
#include "site-sim/JsonEnvelope.h"

namespace sitesim {

namespace {

struct Client {
  base::CheckedMutex mutex;
  std::string key GUARDED_BY(mutex) = Signature::kDefaultClientKey;
  std::string secret GUARDED_BY(mutex) = Signature::kDefaultClientSecret;
};

Client& client() {
  // Allocated once and never deleted, so the record stays reachable from any thread for the life
  // of the process.
  static Client* c = new Client();
  return *c;
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares names byte by byte after ASCII case folding, and a shorter prefix sorts first. Names
// equal apart from case fall back to plain byte order, so "Appkey" sorts before "appkey" because
// 'A' is 0x41 and 'a' is 0x61.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
    if (ca != cb)
      return ca < cb;
  }
  if (a.size() != b.size())
    return a.size() < b.size();
  return a < b;
}

}  // namespace

// Both fields change under one lock, so a concurrent secretFor never pairs a new key with the old
// secret.
void Signature::setClient(std::string clientKey, std::string clientSecret) {
  std::lock_guard lock(client().mutex);
  client().key = std::move(clientKey);
  client().secret = std::move(clientSecret);
}

std::string Signature::clientKey() {
  std::lock_guard lock(client().mutex);
  return client().key;
}

std::optional<std::string> Signature::secretFor(std::string_view key) {
  std::lock_guard lock(client().mutex);
  if (key != client().key)
    return std::nullopt;
  return client().secret;
}

std::string Signature::md5Hex(std::string_view data) {
  return base::Crypto::md5Hex(data);
}

std::string Signature::percentEncode(std::string_view text) {
  return base::Text::percentEncode(text);
}

std::string Signature::sign(const Request::Pairs& params, std::string_view secret) {
  std::vector<std::pair<std::string, std::string>> signedPairs;
  for (const auto& [name, value] : params) {
    // Drops every "sign" pair and every name ending in "[]", such as "ids[]". The size test keeps
    // compare in range for names shorter than two characters.
    if (name == "sign" || (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0))
      continue;
    signedPairs.emplace_back(name, value);
  }
  // stable_sort keeps pairs with identical names in their request order, so "tag=b&tag=a" is
  // signed in that order.
  std::stable_sort(signedPairs.begin(), signedPairs.end(),
                   [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
  std::string text;
  for (const auto& [name, value] : signedPairs) {
    if (!text.empty())
      text += '&';
    // Only the value is percent-encoded; the name goes in as sent.
    text += name + "=" + percentEncode(value);
  }
  // The secret follows the last pair with no separator, as in "a=1&b=2" plus the secret, and that
  // whole text is hashed.
  text += secret;
  return md5Hex(text);
}

Request::Pairs Signature::signedParams(const Request& request) {
  // A "sign" in the query makes the whole query the signed set and ignores any body; otherwise the
  // form body is used even when it holds no "sign".
  if (request.queryValue("sign"))
    return request.query;
  return request.formFields();
}

bool Signature::isValid(const Request& request, std::string* why) {
  const Request::Pairs params = signedParams(request);
  std::optional<std::string> given;
  std::optional<std::string> appkey;
  // Only the first "sign" and the first "appkey" are read. A later duplicate "appkey" still goes
  // into the signed text, since sign() drops only "sign" pairs.
  for (const auto& [name, value] : params) {
    if (name == "sign" && !given)
      given = value;
    if (name == "appkey" && !appkey)
      appkey = value;
  }
  if (!given) {
    if (why)
      *why = "no sign";
    return false;
  }
  // A missing appkey and an unknown one both end as "unknown appkey".
  std::optional<std::string> secret = appkey ? secretFor(*appkey) : std::nullopt;
  if (!secret) {
    if (why)
      *why = "unknown appkey";
    return false;
  }
  // An exact, case-sensitive string comparison with the recomputed hex.
  if (sign(params, *secret) != *given) {
    if (why)
      *why = "wrong sign";
    return false;
  }
  return true;
}

std::optional<Reply> Signature::check(const Request& request) {
  if (isValid(request))
    return std::nullopt;
  return JsonEnvelope::error(-3, "API校验密匙错误").reply();
}

}  // namespace sitesim
