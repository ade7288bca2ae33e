#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// An ordered list of header fields. Order and repeats are kept as sent or received; look-ups
// ignore the case of the name, as HTTP field names do.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields);

  // Appends a field, keeping any earlier one of the same name.
  void add(std::string name, std::string value);
  // Replaces every field of that name with one field at the place of the first.
  void set(std::string name, std::string value);
  // Removes every field of that name; answers how many went.
  size_t remove(std::string_view name);
  void clear() { fields_.clear(); }

  // The first field of that name.
  std::optional<std::string> get(std::string_view name) const;
  // The first field's value, or `fallback`.
  std::string value(std::string_view name, std::string_view fallback = {}) const;
  bool has(std::string_view name) const;
  // Every value of that name, in order (e.g. several Set-Cookie fields).
  std::vector<std::string> values(std::string_view name) const;

  const std::vector<Field>& fields() const { return fields_; }
  size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  std::vector<Field>::const_iterator begin() const { return fields_.begin(); }
  std::vector<Field>::const_iterator end() const { return fields_.end(); }

  static bool sameName(std::string_view a, std::string_view b);

 private:
  std::vector<Field> fields_;
};

}  // namespace net
