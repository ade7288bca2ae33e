#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// Builds query strings. Names and values are percent-encoded: the unreserved characters of
// RFC 3986 (letters, digits, "-", ".", "_", "~") stay as they are, every other byte becomes
// "%" and two upper-case hexadecimal digits (a space becomes "%20", never "+").
class UrlQuery {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  static std::string percentEncode(std::string_view text);
  // "a=1&b=x%20y", in the given order; empty for no pairs.
  static std::string build(const Pairs& pairs);
  // `url` with the pairs added after "?" (or "&" when it already has a query), before any
  // fragment.
  static std::string appendTo(std::string_view url, const Pairs& pairs);
};

}  // namespace net
