#pragma once

#include <string>
#include <string_view>

#include "service/YrHTTPProtoBase.h"

// The signed GET of the synchronous path: urlBase + "?" + the parameters sorted by name
// (ignoring case), values percent-encoded, and "sign" last -- the MD5 of that text followed by
// the client secret. No parameters: urlBase unchanged, no signature. The signature alone
// (createSign) also serves uploads that build their own request.
class YrHTTPProtoZNAuthGet : public YrHTTPProtoBase {
 public:
  explicit YrHTTPProtoZNAuthGet(std::string urlBase);

  // Lower-case MD5 hex of "name=encoded&..." + the client secret (the secret alone for no
  // parameters).
  std::string createSign() const;
  // MD5 of the UTF-8 bytes, 32 upper-case hex digits.
  static std::string createMD5(std::string_view text);
  // Percent-encodes every byte but ASCII letters, digits and "-._~" (upper-case hex).
  static std::string URLEncodedString(std::string_view text);

  std::string prepareURLString() const override;

  // Diagnostic texts (secret values masked); nothing calls them.
  std::string traceRequest() const;
  std::string traceResponse(bool includeBody) const;

  // The sorted "name=encoded value" items of a request's parameters joined by "&", and their
  // signature; the signed POST members share them.
  static std::string signedText(const YrHTTPProtoBase& request);
  static std::string createSign(const YrHTTPProtoBase& request);
};
