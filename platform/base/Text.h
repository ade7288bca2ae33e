#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Helpers for UTF-8 texts where the application counts, cuts and converts in UTF-16 code units
// (lengths limits, ranges from the text layout, escaping for URLs and HTML).
//
// Every function accepts any bytes. Invalid UTF-8 is read as the Unicode "maximal subpart"
// rule does: each ill-formed piece counts as one U+FFFD (one code point, one UTF-16 unit).
// Functions that answer a std::string_view answer a view into the text they were given.
class Text {
 public:
  static constexpr char32_t kReplacementCharacter = 0xFFFD;

  // ---- Code points --------------------------------------------------------------------------

  // Reads the code point that starts at `offset` and moves `offset` past it. Ill-formed bytes
  // give U+FFFD and are skipped as one piece. At the end of the text answers U+FFFD without
  // moving; check offset < text.size() first.
  static char32_t nextCodePoint(std::string_view text, std::size_t& offset);
  // Appends the UTF-8 form of `codePoint`; a surrogate or a value above U+10FFFF becomes U+FFFD.
  static void appendUtf8(std::string& out, char32_t codePoint);
  static std::size_t codePointCount(std::string_view text);

  // ---- Validity -----------------------------------------------------------------------------

  static bool isValidUtf8(std::string_view text);
  // The text with every ill-formed piece replaced by U+FFFD; a valid text comes back unchanged.
  static std::string repairUtf8(std::string_view text);

  // ---- UTF-16 -------------------------------------------------------------------------------

  // Number of UTF-16 code units of the text (a character outside the Basic Multilingual Plane
  // counts 2).
  static std::size_t utf16Length(std::string_view text);
  static std::u16string toUtf16(std::string_view text);
  // A lone surrogate becomes U+FFFD.
  static std::string fromUtf16(std::u16string_view text);

  // Byte offset of UTF-16 index `index`. An index inside a surrogate pair is rounded down to the
  // start of that character; an index past the end answers text.size().
  static std::size_t byteOffsetOfUtf16Index(std::string_view text, std::size_t index);
  // UTF-16 index of byte offset `offset`. An offset inside a multi-byte character counts that
  // character as not yet reached; an offset past the end answers utf16Length(text).
  static std::size_t utf16IndexOfByteOffset(std::string_view text, std::size_t offset);

  // The characters lying wholly inside the UTF-16 range [location, location + length). A
  // boundary inside a surrogate pair never splits the pair: the character is left out (the start
  // moves forward, the end moves back), so the answer never holds more units than asked. A range
  // that starts past the end answers an empty view; one that runs past the end stops there.
  static std::string_view utf16Substring(std::string_view text,
                                         std::size_t location,
                                         std::size_t length);
  // The first `maxUnits` UTF-16 units, without splitting a surrogate pair (the pair is dropped).
  static std::string_view prefixUtf16(std::string_view text, std::size_t maxUnits);
  // The longest prefix of at most `maxCodePoints` code points.
  static std::string_view prefixCodePoints(std::string_view text, std::size_t maxCodePoints);
  // The longest prefix of at most `maxBytes` bytes that ends between two characters.
  static std::string_view prefixBytes(std::string_view text, std::size_t maxBytes);

  // ---- URL percent-encoding -----------------------------------------------------------------

  // Percent-encodes every byte except the unreserved characters of RFC 3986 (A-Z a-z 0-9 - . _ ~)
  // and the ASCII characters listed in `alsoKeep`, with upper-case hexadecimal digits.
  static std::string percentEncode(std::string_view text, std::string_view alsoKeep = {});
  // Decodes %XX escapes (either case of hexadecimal digit); with `plusIsSpace` (HTML form data)
  // "+" becomes a space. Answers nullopt for a malformed escape ("%", "%4", "%zz") or when the
  // decoded bytes are not valid UTF-8.
  static std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = false);

  // ---- HTML ---------------------------------------------------------------------------------

  // Decodes character references: the named entities of HTML 4 (amp, lt, gt, quot, apos, nbsp,
  // copy, reg, trade, hellip, mdash, the Latin-1, Greek and symbol sets), which need their
  // closing ";", and numeric ones ("&#233;", "&#xE9;"), whose ";" may be missing. Numeric
  // references to 0, a surrogate or past U+10FFFF give U+FFFD; 128 to 159 are read as
  // Windows-1252, as browsers do. Anything else (unknown names, "&" alone) stays as written.
  static std::string decodeHtmlEntities(std::string_view text);

  // ---- White space and case -----------------------------------------------------------------

  // Removes leading and trailing white space and line breaks: ASCII ones and the Unicode ones
  // (U+0085, no-break space, the U+2000 family, line and paragraph separators, U+3000
  // ideographic space).
  static std::string_view trim(std::string_view text);
  // Which ASCII white space trimAscii() removes: every kind (space, tab, CR, LF, vertical tab,
  // form feed); blanks and line breaks (space, tab, CR, LF: XML's white space, and what people
  // leave around a typed value); or blanks only (space and tab: HTTP's optional white space).
  enum class AsciiSpace { All, BlanksAndLineBreaks, Blanks };
  static std::string_view trimAscii(std::string_view text, AsciiSpace which = AsciiSpace::All);
  static bool isUnicodeWhiteSpace(char32_t codePoint);

  // The value 0-15 of a hexadecimal digit of either case; -1 for any other byte.
  static int hexDigitValue(char c);

  // Changes the case of ASCII letters only; every other byte is kept.
  static std::string toLowerAscii(std::string_view text);
  static std::string toUpperAscii(std::string_view text);
};

}  // namespace base
