/*
 * Turns params_ into a POST body. prepareRequest() starts from the base request's URL and headers,
 * then sets the method and either a form body or a multipart body. A multipart body gets a fresh
 * boundary and the matching content type.
 */
#include "service/YrHTTPProtoPost.h"

#include <cstdio>
#include <random>

std::string YrHTTPProtoPost::formBody() const {
  std::string body;
  for (const auto& [name, value] : params_) {
    if (!body.empty())
      body += '&';
    // Names and values are joined as they are, with no escaping.
    body += name + "=" + value;
  }
  return body;
}

std::string YrHTTPProtoPost::multipartBody(const std::string& boundary) const {
  std::string body;
  for (const auto& [name, value] : params_) {
    body += "--" + boundary + "\r\n";
    body += "content-disposition: form-data; name=\"" + name +
            "\"; Content-Type: text/plain; charset=UTF-8\r\n\r\n" + value + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

std::string YrHTTPProtoPost::makeBoundary() {
  static thread_local std::mt19937 random{std::random_device{}()};
  char text[9];
  // Eight zero-padded hex digits plus the terminator fill the nine bytes: 48879 gives "0000beef".
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
  return text;
}

net::HttpRequest YrHTTPProtoPost::prepareRequest() const {
  net::HttpRequest request = YrHTTPProtoBase::prepareRequest();
  request.method = "POST";
  if (useMultiPartForm_) {
    std::string boundary = makeBoundary();
    request.body = multipartBody(boundary);
    request.headers.set("Content-type", "multipart/form-data; boundary=" + boundary);
  } else {
    request.body = formBody();
  }
  return request;
}
