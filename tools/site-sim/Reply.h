#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sitesim {

// What a handler answers. Besides status, fields and body it can ask for faults that client
// tests need: a reply held back for real seconds (time-outs), or the connection closed with
// no reply at all.
struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Send the body gzip encoded, with Content-Encoding: gzip.
  bool gzip = false;
  // Real seconds to wait before writing anything.
  double delaySeconds = 0;
  // Close the connection instead of replying (after the delay, if any).
  bool closeWithoutReply = false;
  // Write the status line, the fields (the whole body's length among them) and only this many
  // bytes of the body, then close the connection: a reply that breaks off.
  std::optional<size_t> cutAfterBodyBytes;

  static Reply text(std::string body,
                    int status = 200,
                    std::string contentType = "text/plain; charset=utf-8");
  // Takes nlohmann::json too; keys keep their order when given as ordered_json or a list.
  static Reply json(const nlohmann::ordered_json& value, int status = 200);
  static Reply bytes(std::string body, std::string contentType, int status = 200);
  static Reply withStatus(int status);
  static Reply redirect(std::string location, int status = 302);
  static Reply closeConnection();

  Reply& header(std::string name, std::string value);
  // Adds a Set-Cookie field: "name=value" and the attributes (e.g. "Path=/; HttpOnly").
  Reply& setCookie(const std::string& name,
                   const std::string& value,
                   const std::string& attributes = "Path=/");
  Reply& gzipped();
  Reply& delayed(double seconds);
  Reply& cutAfter(size_t bodyBytes);
};

}  // namespace sitesim
