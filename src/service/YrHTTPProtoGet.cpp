/*
 * Builds the GET URL from urlBase and params_ as a query string, and writes short text traces of
 * the request and of the last reply.
 */
#include "service/YrHTTPProtoGet.h"

#include "platform/base/Text.h"

std::string YrHTTPProtoGet::prepareURLString() const {
  if (params_.empty())
    return urlBase();
  std::string query;
  for (const auto& [name, value] : params_) {
    if (!query.empty())
      query += '&';
    // Pairs follow the map's bytewise name order. Names go in as they are; only values pass
    // through percentEncode.
    query += name + "=" + base::Text::percentEncode(value, ":/?#[]@!$&'()*+,;=");
  }
  return urlBase() + "?" + query;
}

std::string YrHTTPProtoGet::traceRequest() const {
  return "GET " + urlBase() + " (" + std::to_string(params_.size()) + " parameters)";
}

std::string YrHTTPProtoGet::traceResponse(bool includeBody) const {
  std::string text = "status " + std::to_string(httpCode()) + ", " +
                     std::to_string(rawResponseData().size()) + " bytes";
  if (includeBody)
    text += "\n" + rawResponseData();
  return text;
}
