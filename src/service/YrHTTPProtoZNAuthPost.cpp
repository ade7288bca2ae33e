/*
 * Builds a signed POST body with the signed GET's helpers: the encoded parameters, then "sign="
 * and their signature.
 */
#include "service/YrHTTPProtoZNAuthPost.h"

#include "service/YrHTTPProtoZNAuthGet.h"

std::string YrHTTPProtoZNAuthPost::createSign() const {
  return YrHTTPProtoZNAuthGet::createSign(*this);
}

std::string YrHTTPProtoZNAuthPost::formBody() const {
  std::string text = YrHTTPProtoZNAuthGet::signedText(*this);
  if (!text.empty())
    text += '&';
  return text + "sign=" + createSign();
}
