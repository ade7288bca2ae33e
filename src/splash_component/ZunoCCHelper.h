#pragma once

#include <string>
#include <string_view>

class ZunoCCHelper {
 public:
  // Lower-case hex MD5 (32 characters) of the text's UTF-8 bytes.
  static std::string md5StringForString(std::string_view text);
};
