/*
 * Decodes Base64 leniently and encodes it with optional line wrapping. Encoding goes through
 * base::Crypto and decoding is done by hand. The text form also requires the decoded bytes to be
 * UTF-8.
 */
#include "service/ZNBase64.h"

#include "platform/base/Crypto.h"
#include "platform/base/Text.h"

namespace {

// Maps an alphabet character to its value 0..63; -1 tells the decoder to skip the character.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

}  // namespace

std::optional<std::string> ZNBase64::ZN_dataWithBase64EncodedString(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = sextet(c);
    if (v < 0)
      continue;
    // bits gathers 6 bits per character; after four characters it holds 24 bits, split into three
    // bytes.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xff);
      out += static_cast<char>((bits >> 8) & 0xff);
      out += static_cast<char>(bits & 0xff);
      bits = 0;
      count = 0;
    }
  }
  // Leftover characters: two give 12 bits, whose top 8 form one byte. For example, "TQ" gives 19
  // and 16, bits is 1232, and 1232>>4 = 77 ("M"). Three characters give 18 bits and two bytes.
  if (count == 2) {
    out += static_cast<char>((bits >> 4) & 0xff);
  } else if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xff);
    out += static_cast<char>((bits >> 2) & 0xff);
  }
  if (out.empty())
    return std::nullopt;
  return out;
}

std::optional<std::string> ZNBase64::ZN_base64EncodedStringWithWrapWidth(std::string_view data,
                                                                         size_t wrapWidth) {
  if (data.empty())
    return std::nullopt;
  std::string encoded = base::Crypto::base64Encode(data);
  // A width below 4 means no wrapping, which is what ZN_base64EncodedString asks for by passing 0.
  if (wrapWidth < 4)
    return encoded;
  size_t line = wrapWidth / 4 * 4;
  std::string out;
  for (size_t i = 0; i < encoded.size(); i += line) {
    out += encoded.substr(i, line);
    if (i + line <= encoded.size())
      out += "\r\n";
  }
  return out;
}

std::optional<std::string> ZNBase64::ZN_base64EncodedString(std::string_view data) {
  return ZN_base64EncodedStringWithWrapWidth(data, 0);
}

std::optional<std::string> ZNBase64::ZN_stringWithBase64EncodedString(std::string_view text) {
  auto bytes = ZN_dataWithBase64EncodedString(text);
  if (!bytes || !base::Text::isValidUtf8(*bytes))
    return std::nullopt;
  return bytes;
}
