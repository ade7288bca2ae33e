/*
 * Keeps header fields in an ordered vector of name-value pairs; every look-up, replacement and
 * removal compares names through sameName. get returns the first match, and value and has build on
 * it, so a repeated field answers with its earliest value.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>

namespace net {

namespace {
char lower(char c) {
  // Folds only ASCII A to Z; any other byte, including bytes above 127, must match exactly.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

bool HttpHeaders::sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

void HttpHeaders::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::set(std::string name, std::string value) {
  auto first = std::find_if(fields_.begin(), fields_.end(),
                            [&](const Field& f) { return sameName(f.first, name); });
  if (first == fields_.end()) {
    add(std::move(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  // The stored name takes the caller's spelling, so setting content-type over Content-Type renames
  // the field.
  first->first = std::move(name);
  // Later duplicates are dropped and the rest keep their order: set A=1 on [A, a, B, A] gives
  // [A=1, B].
  auto rest = std::remove_if(first + 1, fields_.end(),
                             [&](const Field& f) { return sameName(f.first, first->first); });
  fields_.erase(rest, fields_.end());
}

size_t HttpHeaders::remove(std::string_view name) {
  size_t before = fields_.size();
  std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
  return before - fields_.size();
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& f : fields_) {
    if (sameName(f.first, name))
      return f.second;
  }
  return std::nullopt;
}

std::string HttpHeaders::value(std::string_view name, std::string_view fallback) const {
  auto v = get(name);
  return v ? *v : std::string(fallback);
}

bool HttpHeaders::has(std::string_view name) const {
  return get(name).has_value();
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& f : fields_) {
    if (sameName(f.first, name))
      out.push_back(f.second);
  }
  return out;
}

}  // namespace net
