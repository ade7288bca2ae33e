/*
 * Implements the Text helpers on top of one UTF-8 decoder, decodeAt. It reads one character or one
 * ill-formed piece at a byte offset and always consumes at least one byte, so every loop over a
 * text moves forward. forEachCharacter walks a whole text with it for counting, validating,
 * repairing and converting. offsetOfUtf16 maps UTF-16 indices to byte offsets for the substring
 * and prefix cuts. HTML decoding finds each '&' and hands the reference to decodeReference, which
 * looks names up in a table built once from the entity arrays.
 */
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace base {

namespace {

// One decoding step: the code point (U+FFFD when not valid), the bytes it took, and whether they
// formed a well-formed sequence.
struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

// Decodes one character at `offset` (offset < text.size()). An ill-formed sequence is consumed
// as its maximal subpart: the longest prefix that could still have begun a valid sequence, or a
// single byte, so that the bytes after it are read afresh.
Decoded decodeAt(std::string_view text, std::size_t offset) {
  const auto byteAt = [&](std::size_t i) { return static_cast<uint8_t>(text[offset + i]); };
  const std::size_t available = text.size() - offset;
  const uint8_t b0 = byteAt(0);
  if (b0 < 0x80) {
    return {b0, 1, true};
  }
  std::size_t need;
  char32_t cp;
  // lo and hi bound only the first continuation byte; later ones always span 0x80 to 0xBF. The
  // lead bytes E0, ED, F0 and F4 narrow that range, shutting out overlong forms, surrogates and
  // values past U+10FFFF.
  uint8_t lo = 0x80;
  uint8_t hi = 0xBF;
  // C0 and C1 are not accepted as lead bytes, since they could only begin an overlong two-byte
  // form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) {
      lo = 0xA0;  // overlong
    } else if (b0 == 0xED) {
      hi = 0x9F;  // surrogates
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) {
      lo = 0x90;  // overlong
    } else if (b0 == 0xF4) {
      hi = 0x8F;  // past U+10FFFF
    }
  } else {
    // A continuation byte, C0, C1 or F5 to FF can begin no sequence, so it is a one-byte
    // ill-formed piece.
    return {Text::kReplacementCharacter, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // The text ends mid-sequence, and the i bytes read so far are the maximal subpart. Example: E2
    // 82 at the end gives one U+FFFD of length 2.
    if (i >= available) {
      return {Text::kReplacementCharacter, i, false};
    }
    const uint8_t b = byteAt(i);
    const uint8_t low = i == 1 ? lo : 0x80;
    const uint8_t high = i == 1 ? hi : 0xBF;
    // The bad byte is not consumed; the next call reads it afresh. Example: E2 41 gives U+FFFD of
    // length 1, then 'A'.
    if (b < low || b > high) {
      return {Text::kReplacementCharacter, i, false};
    }
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true};
}

// Calls f(character, its byte offset) for each character in turn; stops and answers false as
// soon as f answers false.
template <typename F>
bool forEachCharacter(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decodeAt(text, pos);
    if (!f(d, pos)) {
      return false;
    }
    pos += d.length;
  }
  return true;
}

// Code points from U+10000 up need a surrogate pair. U+FFFD, which stands for each ill-formed
// piece, counts as 1.
std::size_t utf16Width(char32_t cp) {
  return cp >= 0x10000 ? 2 : 1;
}

enum class Rounding { Down, Up };

// Sums UTF-16 widths character by character until `units` reaches `index`, then answers the byte
// offset there. An index at or past the total answers text.size().
std::size_t offsetOfUtf16(std::string_view text, std::size_t index, Rounding rounding) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (units >= index) {
      return pos;
    }
    const Decoded d = decodeAt(text, pos);
    const std::size_t width = utf16Width(d.codePoint);
    // Example: for "a" followed by U+1F600 (4 bytes), index 2 lands inside the pair, so Down
    // answers 1 and Up answers 5.
    if (units + width > index) {
      // `index` falls between the two halves of a surrogate pair.
      return rounding == Rounding::Down ? pos : pos + d.length;
    }
    units += width;
    pos += d.length;
  }
  return text.size();
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Latin-1 entities of HTML 4, in code point order from U+00A0.
constexpr std::array<const char*, 96> kLatin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Greek letters of HTML 4 from U+0391 and U+03B1 (U+03A2 has no capital form).
constexpr std::array<const char*, 25> kGreekUpper = {
    "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",   "Theta", "Iota",
    "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",    "Rho",   nullptr,
    "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega",
};
// Lower-case names sit at the same positions as kGreekUpper. Index 17, U+03C2, is sigmaf, so both
// arrays advance together in entityTable.
constexpr std::array<const char*, 25> kGreekLower = {
    "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta",    "eta",   "theta", "iota",
    "kappa", "lambda", "mu",      "nu",    "xi",      "omicron", "pi",    "rho",   "sigmaf",
    "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega",
};

struct NamedEntity {
  const char* name;
  char32_t codePoint;
};

// Names outside the Latin-1 and Greek runs, each given with its code point directly.
constexpr NamedEntity kOtherEntities[] = {
    {"quot", 0x22},     {"amp", 0x26},       {"apos", 0x27},     {"lt", 0x3C},
    {"gt", 0x3E},       {"OElig", 0x152},    {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},     {"fnof", 0x192},    {"circ", 0x2C6},
    {"tilde", 0x2DC},   {"thetasym", 0x3D1}, {"upsih", 0x3D2},   {"piv", 0x3D6},
    {"ensp", 0x2002},   {"emsp", 0x2003},    {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"lrm", 0x200E},     {"rlm", 0x200F},    {"ndash", 0x2013},
    {"mdash", 0x2014},  {"lsquo", 0x2018},   {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D},   {"bdquo", 0x201E},  {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022},    {"hellip", 0x2026}, {"permil", 0x2030},
    {"prime", 0x2032},  {"Prime", 0x2033},   {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
    {"oline", 0x203E},  {"frasl", 0x2044},   {"euro", 0x20AC},   {"image", 0x2111},
    {"weierp", 0x2118}, {"real", 0x211C},    {"trade", 0x2122},  {"alefsym", 0x2135},
    {"larr", 0x2190},   {"uarr", 0x2191},    {"rarr", 0x2192},   {"darr", 0x2193},
    {"harr", 0x2194},   {"crarr", 0x21B5},   {"lArr", 0x21D0},   {"uArr", 0x21D1},
    {"rArr", 0x21D2},   {"dArr", 0x21D3},    {"hArr", 0x21D4},   {"forall", 0x2200},
    {"part", 0x2202},   {"exist", 0x2203},   {"empty", 0x2205},  {"nabla", 0x2207},
    {"isin", 0x2208},   {"notin", 0x2209},   {"ni", 0x220B},     {"prod", 0x220F},
    {"sum", 0x2211},    {"minus", 0x2212},   {"lowast", 0x2217}, {"radic", 0x221A},
    {"prop", 0x221D},   {"infin", 0x221E},   {"ang", 0x2220},    {"and", 0x2227},
    {"or", 0x2228},     {"cap", 0x2229},     {"cup", 0x222A},    {"int", 0x222B},
    {"there4", 0x2234}, {"sim", 0x223C},     {"cong", 0x2245},   {"asymp", 0x2248},
    {"ne", 0x2260},     {"equiv", 0x2261},   {"le", 0x2264},     {"ge", 0x2265},
    {"sub", 0x2282},    {"sup", 0x2283},     {"nsub", 0x2284},   {"sube", 0x2286},
    {"supe", 0x2287},   {"oplus", 0x2295},   {"otimes", 0x2297}, {"perp", 0x22A5},
    {"sdot", 0x22C5},   {"lceil", 0x2308},   {"rceil", 0x2309},  {"lfloor", 0x230A},
    {"rfloor", 0x230B}, {"lang", 0x27E8},    {"rang", 0x27E9},   {"loz", 0x25CA},
    {"spades", 0x2660}, {"clubs", 0x2663},   {"hearts", 0x2665}, {"diams", 0x2666},
};

// Built on the first call, once even when first calls run concurrently, as a function-local static
// guarantees, and never freed. Keys view the string literals above, which live for the whole
// program.
const std::unordered_map<std::string_view, char32_t>& entityTable() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string_view, char32_t>();
    for (std::size_t i = 0; i < kLatin1Entities.size(); ++i) {
      // Position i maps to U+00A0 + i; for example, index 9, "copy", gives U+00A9.
      map->emplace(kLatin1Entities[i], static_cast<char32_t>(0xA0 + i));
    }
    for (std::size_t i = 0; i < kGreekUpper.size(); ++i) {
      // The null slot (0x391 + 17) is skipped, while the lower array still gets its entry at that
      // index.
      if (kGreekUpper[i] != nullptr) {
        map->emplace(kGreekUpper[i], static_cast<char32_t>(0x391 + i));
      }
      map->emplace(kGreekLower[i], static_cast<char32_t>(0x3B1 + i));
    }
    for (const NamedEntity& e : kOtherEntities) {
      map->emplace(e.name, e.codePoint);
    }
    return map;
  }();
  return *table;
}

// What browsers make of numeric references 128 to 159 (Windows-1252); 0 where it has none.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// NUL, surrogates and values past U+10FFFF become U+FFFD. Values 0x80 to 0x9F take the table's
// entry where it is non-zero; for example, 0x96 reads index 22, which is 0x2013. The five zero
// entries and all other values pass through unchanged.
char32_t sanitizeNumericReference(uint32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return Text::kReplacementCharacter;
  }
  if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
    return kWindows1252[value - 0x80];
  }
  return value;
}

// Reads a character reference starting at text[pos] == '&'. On success appends the character,
// moves `pos` past the reference and answers true.
bool decodeReference(std::string_view text, std::size_t& pos, std::string& out) {
  // On failure, `pos` and `out` are left untouched, so the caller writes the '&' literally and
  // moves on one byte.
  std::size_t i = pos + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) {
      ++i;
    }
    const std::size_t digitsStart = i;
    uint32_t value = 0;
    bool overflow = false;
    while (i < text.size()) {
      const int digit = hex ? Text::hexDigitValue(text[i])
                            : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
      if (digit < 0) {
        break;
      }
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      // The clamp to 0x110000 keeps the next multiply far below 2^32 however many digits follow.
      // The digits are still consumed, and the result becomes U+FFFD.
      if (value > 0x10FFFF) {
        overflow = true;
        value = 0x110000;  // keeps growing digits from wrapping around
      }
      ++i;
    }
    // "&#" or "&#x" with no digits is not a reference.
    if (i == digitsStart) {
      return false;
    }
    // The ';' is optional here: "&#233x" decodes 233 and leaves the 'x' after it.
    if (i < text.size() && text[i] == ';') {
      ++i;
    }
    Text::appendUtf8(out, overflow ? Text::kReplacementCharacter : sanitizeNumericReference(value));
    pos = i;
    return true;
  }
  // thetasym, the longest name, has 8 letters. The scan stops after 9 letters, so a longer run
  // fails the ';' test below, and a 9-letter name is simply not found.
  constexpr std::size_t kLongestName = 8;
  const std::size_t nameStart = i;
  while (i < text.size() && i - nameStart <= kLongestName && isAsciiAlnum(text[i])) {
    ++i;
  }
  // Named references need their ';', so "&amp" followed by a space, or at the end of the text,
  // stays literal.
  if (i == nameStart || i >= text.size() || text[i] != ';') {
    return false;
  }
  const auto& table = entityTable();
  const auto it = table.find(text.substr(nameStart, i - nameStart));
  if (it == table.end()) {
    return false;
  }
  Text::appendUtf8(out, it->second);
  pos = i + 1;
  return true;
}

}  // namespace

char32_t Text::nextCodePoint(std::string_view text, std::size_t& offset) {
  if (offset >= text.size()) {
    return kReplacementCharacter;
  }
  const Decoded d = decodeAt(text, offset);
  offset += d.length;
  return d.codePoint;
}

void Text::appendUtf8(std::string& out, char32_t cp) {
  // Replacing first keeps every branch below well-formed, and it leaves only U+10000 to U+10FFFF
  // for the four-byte branch.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = kReplacementCharacter;
  }
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t Text::codePointCount(std::string_view text) {
  std::size_t count = 0;
  forEachCharacter(text, [&count](const Decoded&, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

bool Text::isValidUtf8(std::string_view text) {
  // Stops at the first ill-formed piece, because forEachCharacter stops as soon as the callback
  // answers false.
  return forEachCharacter(text, [](const Decoded& d, std::size_t) { return d.valid; });
}

std::string Text::repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Valid characters are copied as their original bytes. Each ill-formed piece, however long,
  // becomes the three bytes of U+FFFD, so a lone 0xFF grows from 1 byte to 3.
  forEachCharacter(text, [&](const Decoded& d, std::size_t pos) {
    if (d.valid) {
      out.append(text.substr(pos, d.length));
    } else {
      appendUtf8(out, kReplacementCharacter);
    }
    return true;
  });
  return out;
}

std::size_t Text::utf16Length(std::string_view text) {
  std::size_t units = 0;
  forEachCharacter(text, [&units](const Decoded& d, std::size_t) {
    units += utf16Width(d.codePoint);
    return true;
  });
  return units;
}

std::u16string Text::toUtf16(std::string_view text) {
  std::u16string out;
  // text.size() is an upper bound: every character or ill-formed piece takes at least as many
  // bytes as the UTF-16 units it yields.
  out.reserve(text.size());
  forEachCharacter(text, [&out](const Decoded& d, std::size_t) {
    // Example: U+1F600 gives v = 0xF600, so the pair is D800 + 0x3D = D83D and DC00 + 0x200 =
    // DE00.
    if (d.codePoint >= 0x10000) {
      const char32_t v = d.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.codePoint));
    }
    return true;
  });
  return out;
}

std::string Text::fromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A high surrogate combines only with a low one right after it. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      appendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      appendUtf8(out, u);  // a lone surrogate turns into U+FFFD there
    }
  }
  return out;
}

std::size_t Text::byteOffsetOfUtf16Index(std::string_view text, std::size_t index) {
  return offsetOfUtf16(text, index, Rounding::Down);
}

// Counts only the characters that end at or before `offset`. Example: for "a" followed by a 4-byte
// character, offsets 1 to 4 answer 1 and offset 5 answers 3.
std::size_t Text::utf16IndexOfByteOffset(std::string_view text, std::size_t offset) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded d = decodeAt(text, pos);
    if (pos + d.length > offset) {
      break;
    }
    units += utf16Width(d.codePoint);
    pos += d.length;
  }
  return units;
}

std::string_view Text::utf16Substring(std::string_view text,
                                      std::size_t location,
                                      std::size_t length) {
  // The start rounds up and the end rounds down, so a split pair is dropped at both edges.
  // Example: for "a" followed by U+1F600, location 1 with length 1 covers half the pair; start and
  // end are both 1, giving an empty view.
  const std::size_t start = offsetOfUtf16(text, location, Rounding::Up);
  // Saturating keeps a huge length from wrapping below `location`, so SIZE_MAX reads as running to
  // the end.
  const std::size_t endIndex =
      length > SIZE_MAX - location ? SIZE_MAX : location + length;  // saturate
  const std::size_t end = offsetOfUtf16(text, endIndex, Rounding::Down);
  if (end <= start) {
    return text.substr(std::min(start, text.size()), 0);
  }
  return text.substr(start, end - start);
}

std::string_view Text::prefixUtf16(std::string_view text, std::size_t maxUnits) {
  return text.substr(0, offsetOfUtf16(text, maxUnits, Rounding::Down));
}

std::string_view Text::prefixCodePoints(std::string_view text, std::size_t maxCodePoints) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < maxCodePoints && pos < text.size(); ++n) {
    pos += decodeAt(text, pos).length;
  }
  return text.substr(0, pos);
}

std::string_view Text::prefixBytes(std::string_view text, std::size_t maxBytes) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A character or ill-formed piece that would cross `maxBytes` is left out whole; with maxBytes
    // 0 the view is empty.
    const std::size_t next = pos + decodeAt(text, pos).length;
    if (next > maxBytes) {
      break;
    }
    pos = next;
  }
  return text.substr(0, pos);
}

std::string Text::percentEncode(std::string_view text, std::string_view alsoKeep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Bytes from 0x80 up are always escaped, even when listed in `alsoKeep`, so é (C3 A9) gives
  // %C3%A9.
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c) || (c < 0x80 && alsoKeep.find(ch) != std::string_view::npos)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> Text::percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Two characters must follow the '%', so "%4" at the end of the text fails here.
      if (i + 2 >= text.size()) {
        return std::nullopt;
      }
      const int hi = Text::hexDigitValue(text[i + 1]);
      const int lo = Text::hexDigitValue(text[i + 2]);
      if (hi < 0 || lo < 0) {
        return std::nullopt;
      }
      // An escape may produce any byte, including NUL or part of a multi-byte character. Only the
      // UTF-8 check on the whole output after the loop rejects anything.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  if (!isValidUtf8(out)) {
    return std::nullopt;
  }
  return out;
}

std::string Text::decodeHtmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, amp - pos));
    pos = amp;
    // Only the '&' is copied, and scanning resumes right after it, so "&&amp;" gives "&&".
    if (!decodeReference(text, pos, out)) {
      out.push_back('&');
      ++pos;
    }
  }
  return out;
}

bool Text::isUnicodeWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view Text::trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Decoded d = decodeAt(text, start);
    // An ill-formed piece is never white space, so it ends the leading scan and is kept.
    if (!d.valid || !isUnicodeWhiteSpace(d.codePoint)) {
      break;
    }
    start += d.length;
  }
  // Walk forward to find where the trailing white space begins: UTF-8 cannot be decoded
  // backwards reliably when it may be ill-formed.
  std::size_t end = start;
  std::size_t pos = start;
  while (pos < text.size()) {
    const Decoded d = decodeAt(text, pos);
    pos += d.length;
    // `end` tracks the byte after the last piece that is not white space. For an all-space text,
    // start reaches the size and the view is empty.
    if (!d.valid || !isUnicodeWhiteSpace(d.codePoint)) {
      end = pos;
    }
  }
  return text.substr(start, end - start);
}

std::string_view Text::trimAscii(std::string_view text, AsciiSpace which) {
  const auto isSpace = [which](char c) {
    switch (which) {
      case AsciiSpace::All:
        return isAsciiSpace(c);
      case AsciiSpace::BlanksAndLineBreaks:
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
      case AsciiSpace::Blanks:
        return c == ' ' || c == '\t';
    }
    return false;
  };
  std::size_t start = 0;
  while (start < text.size() && isSpace(text[start])) {
    ++start;
  }
  std::size_t end = text.size();
  while (end > start && isSpace(text[end - 1])) {
    --end;
  }
  return text.substr(start, end - start);
}

int Text::hexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Bytes of multi-byte UTF-8 are all 0x80 or above, so they never match A to Z and stay unchanged.
std::string Text::toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string Text::toUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

}  // namespace base
