/*
 * Reads the leading decimal number from a count string and shortens counts of ten thousand and
 * above to tenths of ten thousand with a unit character appended.
 */
#include "room/ZunoStringCommonMethod.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// The scan skips leading whitespace, then reads an optional sign, digits and an optional fraction;
// text after the number is ignored. For example, "  12.5k" reads as 12.5.
float ZunoStringCommonMethod::decimalFloatValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      ++digits;
    }
  }
  // Input with no digits, such as "", "-" or ".", gives 0.
  if (digits == 0)
    return 0;
  // An exponent counts only when digits follow it ("1e" reads as 1).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j]))
        ++j;
      i = j;
    }
  }
  // Only the scanned span is handed to strtof, so the text that follows cannot change the result.
  std::string number(text.substr(start, i - start));
  float value = std::strtof(number.c_str(), nullptr);
  // A number too large for a float is no count either.
  return std::isfinite(value) ? value : 0.0f;
}

std::string ZunoStringCommonMethod::unifiedUnitWithString(std::string_view count) {
  const float value = decimalFloatValue(count);
  // For example, "123456" gives 12.3456, which prints as "12.3万". Anything below ten thousand,
  // including unparseable text, is returned exactly as given.
  if (value >= 10000.0f) {
    const float tens = value / 10000.0f;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.1f万", static_cast<double>(tens));
    return buffer;
  }
  return std::string(count);
}
