#pragma once

#include <string_view>

namespace sitesim {

// ASCII helpers for protocol text (header names, tokens).
class Ascii {
 public:
  static bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (lower(a[i]) != lower(b[i]))
        return false;
    }
    return true;
  }
  // Without leading and trailing spaces and tabs.
  static std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
      s.remove_suffix(1);
    return s;
  }

 private:
  static char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
};

}  // namespace sitesim
