#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sitesim {

// gzip framing over zlib, for request bodies that arrive compressed and replies sent so.
class Gzip {
 public:
  static std::string compress(std::string_view data);
  // Accepts gzip or zlib framing. Nothing when the data is not valid or would inflate past
  // `maxBytes`.
  static std::optional<std::string> decompress(std::string_view data, size_t maxBytes);
  // True when the data starts with the gzip magic bytes.
  static bool looksCompressed(std::string_view data);
};

}  // namespace sitesim
