/*
 * Assembles percent-encoded query strings and splices them into URLs, with the encoding itself
 * done by base::Text.
 */
#include "platform/net/UrlQuery.h"

#include "platform/base/Text.h"

namespace net {

std::string UrlQuery::percentEncode(std::string_view text) {
  return base::Text::percentEncode(text);
}

std::string UrlQuery::build(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty())
      out += '&';
    out += percentEncode(name);
    out += '=';
    out += percentEncode(value);
  }
  return out;
}

std::string UrlQuery::appendTo(std::string_view url, const Pairs& pairs) {
  std::string query = build(pairs);
  // With no pairs the URL comes back unchanged, without a stray "?".
  if (query.empty())
    return std::string(url);
  size_t hash = url.find('#');
  std::string_view head = url.substr(0, hash);
  std::string_view fragment =
      hash == std::string_view::npos ? std::string_view{} : url.substr(hash);
  std::string out(head);
  // For example, "a?x=1#f" with b=2 becomes "a?x=1&b=2#f". "a?" gets no separator and "a" gets
  // "?".
  if (head.find('?') == std::string_view::npos)
    out += '?';
  else if (!head.empty() && head.back() != '?' && head.back() != '&')
    out += '&';
  out += query;
  out += fragment;
  return out;
}

}  // namespace net
