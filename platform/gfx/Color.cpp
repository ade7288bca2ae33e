/*
 * Parses hex colour text into a Color and turns its components back into upper-case hex text or a
 * packed ARGB word; formatting and packing both go through to8, so they round the same way.
 */
#include "platform/gfx/Color.h"

#include <cmath>
#include <cstdio>

#include "platform/base/Text.h"

namespace gfx {

std::optional<Color> Color::fromHex(std::string_view text) {
  std::string_view s = base::Text::trimAscii(text, base::Text::AsciiSpace::BlanksAndLineBreaks);
  if (!s.empty() && s.front() == '#') {
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
  }
  // Only 3, 6 or 8 digits pass, which also keeps the loop below within the eight-slot digits
  // array.
  if (s.size() != 3 && s.size() != 6 && s.size() != 8)
    return std::nullopt;
  int digits[8];
  for (size_t i = 0; i < s.size(); ++i) {
    digits[i] = base::Text::hexDigitValue(s[i]);
    if (digits[i] < 0)
      return std::nullopt;
  }
  if (s.size() == 3) {
    // Times 17 doubles each digit: "F" gives 255, "8" gives 136.
    return Color::rgb(digits[0] * 17, digits[1] * 17, digits[2] * 17);
  }
  const int r = digits[0] * 16 + digits[1];
  const int g = digits[2] * 16 + digits[3];
  const int b = digits[4] * 16 + digits[5];
  // Six digits mean opaque, alpha 255.
  const int a = s.size() == 8 ? digits[6] * 16 + digits[7] : 255;
  return Color::rgba8(r, g, b, a);
}

int Color::to8(double v) {
  // Round half away from zero, as the phone's lroundf does.
  return static_cast<int>(std::lroundf(static_cast<float>(v * 255.0)));
}

std::string Color::hexString(bool includeAlpha) const {
  char buf[16];
  if (includeAlpha) {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", red8(), green8(), blue8(), alpha8());
  } else {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", red8(), green8(), blue8());
  }
  return buf;
}

uint32_t Color::argb32() const {
  return (static_cast<uint32_t>(alpha8()) << 24) | (static_cast<uint32_t>(red8()) << 16) |
         (static_cast<uint32_t>(green8()) << 8) | static_cast<uint32_t>(blue8());
}

}  // namespace gfx
