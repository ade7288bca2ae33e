#pragma once

#include <string>
#include <string_view>

// The display text of a viewer count.
class ZunoStringCommonMethod {
 public:
  // Counts of 10000 and more become tens of thousands with one decimal and "万" (15300 gives
  // "1.5万"); anything else is returned unchanged. The text is read as a leading decimal number
  // in 32-bit floating point; text that does not start with one ("inf", "nan", "0x10", words)
  // reads as 0 and so comes back as it was.
  static std::string unifiedUnitWithString(std::string_view count);
  // The leading decimal number of `text` (spaces skipped, optional sign, digits with an optional
  // fraction and exponent), 0 when there is none.
  static float decimalFloatValue(std::string_view text);
};
