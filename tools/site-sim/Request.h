#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sitesim {

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::string contentType;
  std::string bytes;
};

// A request as the simulator received it; every one is recorded for tests to read.
struct Request {
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // before "?", not decoded
  std::string rawQuery;
  Pairs query;  // decoded ("+" and %XX), in order
  std::string version;
  Pairs headers;  // in order, names as sent
  // The body after de-chunking and, when it came gzip encoded, after decoding.
  std::string body;
  // The body as it came over the wire (after de-chunking).
  std::string rawBody;
  bool chunked = false;
  // Content-Encoding said gzip and the body really was gzip data that decoded.
  bool gzipDecoded = false;
  uint64_t connectionId = 0;

  // The first header of that name (case ignored).
  std::optional<std::string> header(std::string_view name) const;
  std::string headerOr(std::string_view name, std::string_view fallback = {}) const;
  std::optional<std::string> queryValue(std::string_view name) const;
  // The cookies of the Cookie header fields.
  Pairs cookies() const;
  std::optional<std::string> cookie(std::string_view name) const;
  // An application/x-www-form-urlencoded body, decoded.
  Pairs formFields() const;
  // The parts of a multipart/form-data body; empty when the body is not one.
  std::vector<FormPart> multipartParts() const;

  static Pairs parseQuery(std::string_view text);
  static std::string percentDecode(std::string_view text, bool plusIsSpace);
};

}  // namespace sitesim
