#pragma once

#include <optional>
#include <string>
#include <string_view>

// Lenient Base64 (RFC 4648 alphabet): decoding skips every character outside the alphabet
// ("=" and line breaks included); encoding can wrap lines with CR LF.
class ZNBase64 {
 public:
  // Four characters give three bytes; a final two or three give one or two, a single one
  // nothing. Nothing decoded answers nullopt.
  static std::optional<std::string> ZN_dataWithBase64EncodedString(std::string_view text);
  // With `wrapWidth` of 4 or more, CR LF after every full line of the width rounded down to a
  // multiple of 4. Empty data answers nullopt.
  static std::optional<std::string> ZN_base64EncodedStringWithWrapWidth(std::string_view data,
                                                                        size_t wrapWidth);
  static std::optional<std::string> ZN_base64EncodedString(std::string_view data);
  // Decodes and answers the bytes when they are UTF-8 text.
  static std::optional<std::string> ZN_stringWithBase64EncodedString(std::string_view text);
};
