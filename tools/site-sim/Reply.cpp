/*
 * Builds Reply values. The static makers start a fresh Reply with a status, and text, json and
 * bytes also add one Content-Type field. The chained setters then add fields or fault settings to
 * the same object and return it, so calls can be strung together.
 */
#include "site-sim/Reply.h"

#include "platform/base/Json.h"

namespace sitesim {

Reply Reply::text(std::string body, int status, std::string contentType) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(contentType));
  return r;
}

Reply Reply::json(const nlohmann::ordered_json& value, int status) {
  return text(base::Json::dump(value), status, "application/json; charset=utf-8");
}

Reply Reply::bytes(std::string body, std::string contentType, int status) {
  return text(std::move(body), status, std::move(contentType));
}

Reply Reply::withStatus(int status) {
  Reply r;
  r.status = status;
  return r;
}

Reply Reply::redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

Reply Reply::closeConnection() {
  Reply r;
  r.closeWithoutReply = true;
  return r;
}

// Appends, so a field added twice is sent twice.
Reply& Reply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

// With the default attributes, setCookie("sid", "abc") adds "Set-Cookie: sid=abc; Path=/"; empty
// attributes leave just "sid=abc".
Reply& Reply::setCookie(const std::string& name,
                        const std::string& value,
                        const std::string& attributes) {
  std::string line = name + "=" + value;
  if (!attributes.empty())
    line += "; " + attributes;
  return header("Set-Cookie", line);
}

Reply& Reply::gzipped() {
  gzip = true;
  return *this;
}

Reply& Reply::delayed(double seconds) {
  delaySeconds = seconds;
  return *this;
}

Reply& Reply::cutAfter(size_t bodyBytes) {
  cutAfterBodyBytes = bodyBytes;
  return *this;
}

}  // namespace sitesim
