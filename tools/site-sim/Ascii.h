#pragma once

#include <string_view>

#include "platform/base/Text.h"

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
  // Without leading and trailing spaces and tabs (HTTP's optional white space).
  static std::string_view trim(std::string_view s) {
    return base::Text::trimAscii(s, base::Text::AsciiSpace::Blanks);
  }

 private:
  static char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
};

}  // namespace sitesim
