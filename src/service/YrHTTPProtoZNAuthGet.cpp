/*
 * Builds the signed GET URL. signedText joins each parameter as name=encoded value, in the order
 * sortedNames gives. createSign hashes that text followed by the client secret, and
 * prepareURLString appends the result as the final "sign" parameter. The static forms take any
 * request, so the signed POST reuses them.
 */
#include "service/YrHTTPProtoZNAuthGet.h"

#include "platform/base/Crypto.h"
#include "platform/base/Text.h"
#include "request/ZunoApiV2Helper.h"

namespace {

// These are the names whose values traceRequest prints as "<hidden>". The match is exact, so a
// name like "Password" is printed in full.
bool isSecretName(const std::string& name) {
  return name == "access_key" || name == "pwd" || name == "userpwd" || name == "password" ||
         name == "captcha";
}

}  // namespace

YrHTTPProtoZNAuthGet::YrHTTPProtoZNAuthGet(std::string urlBase)
    : YrHTTPProtoBase(std::move(urlBase)) {}

std::string YrHTTPProtoZNAuthGet::URLEncodedString(std::string_view text) {
  return ZunoApiV2Helper::encodeUrl(text);
}

std::string YrHTTPProtoZNAuthGet::createMD5(std::string_view text) {
  return base::Text::toUpperAscii(base::Crypto::md5Hex(text));
}

std::string YrHTTPProtoZNAuthGet::signedText(const YrHTTPProtoBase& request) {
  std::string text;
  for (const std::string& name : request.sortedNames()) {
    if (!text.empty())
      text += '&';
    // Only values are encoded, not names. With parameters a=1 and b=2 the text is "a=1&b=2".
    text += name + "=" + URLEncodedString(request.params().at(name));
  }
  return text;
}

std::string YrHTTPProtoZNAuthGet::createSign(const YrHTTPProtoBase& request) {
  std::string text =
      signedText(request) + ZunoApiV2Helper::getSecretByKey(ZunoApiV2Helper::clientKey());
  // createMD5 yields upper-case hex and this lowers it, so every sign is 32 lower-case hex digits.
  return base::Text::toLowerAscii(createMD5(text));
}

std::string YrHTTPProtoZNAuthGet::createSign() const {
  return createSign(*this);
}

std::string YrHTTPProtoZNAuthGet::prepareURLString() const {
  // Without parameters nothing is signed: no "?" and no "sign" are added.
  if (params_.empty())
    return urlBase();
  // sign must come last, and it is not part of the text it signs.
  return urlBase() + "?" + signedText(*this) + "&sign=" + createSign();
}

std::string YrHTTPProtoZNAuthGet::traceRequest() const {
  std::string text = "GET " + urlBase();
  for (const std::string& name : sortedNames())
    text += "\n  " + name + " = " + (isSecretName(name) ? "<hidden>" : params_.at(name));
  return text;
}

std::string YrHTTPProtoZNAuthGet::traceResponse(bool includeBody) const {
  std::string text = "status " + std::to_string(httpCode()) + ", " +
                     std::to_string(rawResponseData().size()) + " bytes";
  if (includeBody)
    text += "\n" + rawResponseData();
  return text;
}
