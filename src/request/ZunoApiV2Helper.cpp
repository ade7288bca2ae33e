/*
 * Builds the common request parameters and the texts derived from them: the URL query, a multipart
 * image body, and a signature. The signature is the MD5 of the string-valued parameters, sorted
 * without regard to case and followed by the secret for their "appkey". It also wraps digest, HMAC
 * and AES routines from base::Crypto. The screen scale reported as "scale" lives in an atomic
 * global, so setScreenScale may run on any thread while requests read it. authenticationParams
 * fills the map that buildQueryString and createSign read.
 */
#include "request/ZunoApiV2Helper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/Text.h"

#ifndef CASTNOVA_CLIENT_KEY
#define CASTNOVA_CLIENT_KEY "7c2f4a9e1b0d3856"
#endif
#ifndef CASTNOVA_CLIENT_SECRET
#define CASTNOVA_CLIENT_SECRET "e42cfc90c06f730603c16365bfd4b71e"
#endif

namespace {

// Atomic so that a setter and request threads never race on it; requests read 2.0 until
// setScreenScale runs.
std::atomic<double> gScreenScale{2.0};

// Text up to its first zero byte, as the C-string digest routines read it.
std::string_view untilZero(std::string_view text) {
  // Example: "ab\0c" yields "ab"; text without a zero byte is returned whole.
  const size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive order of parameter names; names that differ only in case keep byte order so
// the signed text is the same on every run.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  // Compares lowered bytes first, then length, then raw bytes. "ab" sorts before "ABC" because it
  // is a shorter prefix, and "Key" sorts before "key" because 'K' is below 'k'.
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

bool endsWithBrackets(std::string_view key) {
  return key.size() >= 2 && key.substr(key.size() - 2) == "[]";
}

}  // namespace

ZunoApiV2Helper::Params ZunoApiV2Helper::authenticationParams() {
  Params params;
  params["platform"] = base::Value("ios");
  // The cast truncates toward zero: 2.0 gives "2" and 3.0 gives "3", while a fractional scale
  // loses its fraction.
  params["scale"] = base::Value(std::to_string(static_cast<int>(screenScale())));
  params["device"] = base::Value(ZunoLiveConfig::isPadDevice() ? "pad" : "phone");
  params["appkey"] = base::Value(clientKey());
  // Whole seconds of wall time, floored before the cast, so a fractional time never rounds up.
  params["ts"] = base::Value(
      std::to_string(static_cast<long long>(std::floor(base::Clock::current().wallTime()))));
  params["actionKey"] = base::Value("appkey");
  params["build"] = base::Value(ZunoLiveConfig::appVersion());
  // Adds "access_key" only for a present, non-empty key; otherwise the parameter is left out, not
  // sent empty.
  authenAccessKeyParams(params);
  return params;
}

void ZunoApiV2Helper::authenAccessKeyParams(Params& params) {
  auto key = ZunoLiveConfig::sharedConfig().accessKey();
  if (key && !key->empty())
    params["access_key"] = base::Value(*key);
}

std::string ZunoApiV2Helper::buildQueryString(const Params& params) {
  std::string out;
  size_t index = 0;
  // The map's order is byte order, which for UTF-8 is character-code order.
  for (const auto& [key, value] : params) {
    // The index counts every entry, skipped ones included, so '&' follows each written entry
    // except the map's last.
    ++index;
    const bool last = index == params.size();
    if (key == "api")
      continue;
    // A "[]" key is repeated once per string or number item, with items sorted as text. Example:
    // {"ids[]": [3, 12]} gives ids[]=12&ids[]=3 before encoding, because "12" sorts before "3".
    // Other item kinds are dropped.
    if (endsWithBrackets(key)) {
      if (value.isArray()) {
        std::vector<std::string> items;
        for (const base::Value& item : value.arrayItems())
          if (item.isString() || item.isNumber())
            items.push_back(item.stringValue());
        std::sort(items.begin(), items.end());
        const std::string encodedKey = encodeUrl(key);
        for (size_t i = 0; i < items.size(); ++i) {
          if (i)
            out += '&';
          out += encodedKey;
          out += '=';
          out += encodeUrl(items[i]);
        }
      }
    } else if (value.isString()) {
      out += encodeUrl(key);
      out += '=';
      out += encodeUrl(value.string());
    }
    if (!last)
      out += '&';
  }
  return out;
}

std::string ZunoApiV2Helper::buildImageQueryData(const Params& params) {
  // A fixed boundary; each parameter except "img_file" becomes one part, with bytes copied raw and
  // other values written as text.
  static constexpr const char* kBoundary = "AaB03x";
  std::string body;
  for (const auto& [key, value] : params) {
    if (key == "img_file")
      continue;
    body += std::string("--") + kBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n";
    body += value.isBytes() ? std::string(value.bytes().begin(), value.bytes().end())
                            : value.stringValue();
    body += "\r\n";
  }
  body += std::string("--") + kBoundary + "\r\n";
  body += std::string("--") + kBoundary + "\r\n";
  // The image part and the closing "--AaB03x--" are written only when "img_file" holds bytes. Its
  // file name comes from "picFilePath", or is empty when that is absent.
  auto image = params.find("img_file");
  if (image != params.end() && image->second.isBytes()) {
    auto fileName = params.find("picFilePath");
    const std::string name = fileName != params.end() ? fileName->second.stringValue() : "";
    body += "Content-Disposition: form-data; name=\"img_file\"; filename=\"" + name + "\"\r\n";
    body += "Content-Type: image/jpeg, image/pjpeg, image/pipeg\r\n\r\n";
    const auto& bytes = image->second.bytes();
    body.append(bytes.begin(), bytes.end());
    body += std::string("\r\n--") + kBoundary + "--\r\n";
  }
  return body;
}

std::string ZunoApiV2Helper::encodeUrl(std::string_view text) {
  return base::Text::percentEncode(text);
}

std::string ZunoApiV2Helper::createSign(const Params& params) {
  // Only string values are signed; pointers into the map's stable keys avoid copying them for the
  // sort.
  std::vector<const std::string*> keys;
  keys.reserve(params.size());
  for (const auto& [key, value] : params)
    if (value.isString())
      keys.push_back(&key);
  std::sort(keys.begin(), keys.end(),
            [](const std::string* a, const std::string* b) { return lessIgnoringCase(*a, *b); });
  std::string text;
  for (const std::string* key : keys) {
    text += *key;
    text += '=';
    text += encodeUrl(params.find(*key)->second.string());
    text += '&';
  }
  // Drops the trailing '&'; the secret follows with no separator. Example: {appkey:"k", ts:"5"}
  // signs "appkey=k&ts=5" plus the secret.
  if (!text.empty())
    text.pop_back();
  auto appkey = params.find("appkey");
  text += getSecretByKey(appkey != params.end() ? appkey->second.stringValue() : std::string());
  std::string sign = createMD5(text);
  // createMD5 returns uppercase hex, so it is lowered here; the sign is lowercase hex.
  std::transform(sign.begin(), sign.end(), sign.begin(), lowerAscii);
  return sign;
}

std::string ZunoApiV2Helper::getSecretByKey(std::string_view clientKeyText) {
  static const std::map<std::string, std::string, std::less<>> table = {
      {CASTNOVA_CLIENT_KEY, CASTNOVA_CLIENT_SECRET}};
  auto it = table.find(clientKeyText);
  // std::less<> lets a string_view look up the map without a copy; an unknown or empty key falls
  // back to the default secret.
  return it != table.end() ? it->second : std::string(CASTNOVA_CLIENT_SECRET);
}

std::string ZunoApiV2Helper::createMD5(std::string_view text) {
  // The text is cut at its first zero byte before hashing.
  return base::Text::toUpperAscii(base::Crypto::md5Hex(base::Crypto::view(untilZero(text))));
}

// A plain SHA-256 over text followed by key, not an HMAC.
std::string ZunoApiV2Helper::SHA265(std::string_view text, std::string_view key) {
  std::string joined(text);
  joined += key;
  return base::Crypto::sha256Hex(std::string_view(joined));
}

std::string ZunoApiV2Helper::createHMAC(std::string_view text, std::string_view key) {
  // Both inputs are cut at their first zero byte; the key is passed first.
  return base::Crypto::hmacSha256Hex(untilZero(key), untilZero(text));
}

std::optional<std::vector<uint8_t>> ZunoApiV2Helper::AES128EncryptString(std::string_view text,
                                                                         std::string_view key,
                                                                         std::string_view iv) {
  // Only the IV length is checked here; any other size yields nullopt.
  if (iv.size() != 16)
    return std::nullopt;
  return base::Crypto::aesCbcEncrypt(base::Crypto::view(key), base::Crypto::view(iv),
                                     base::Crypto::view(text));
}

std::string ZunoApiV2Helper::clientKey() {
  return CASTNOVA_CLIENT_KEY;
}

double ZunoApiV2Helper::screenScale() {
  return gScreenScale.load();
}

void ZunoApiV2Helper::setScreenScale(double scale) {
  gScreenScale.store(scale);
}
