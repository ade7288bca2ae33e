/*
 * Checks the UTF-8 helpers in Text. They count and cut text by UTF-16 units, code points or bytes
 * without splitting a character, and map between UTF-16 indexes and byte offsets. They also
 * convert to and from UTF-16, validate and repair UTF-8, percent-encode and decode, decode HTML
 * entities, trim Unicode or chosen ASCII space, read hex digits and change ASCII case. Ill-formed
 * bytes become one U+FFFD per piece: a sequence cut short is one piece, and a byte that cannot
 * start or continue a valid sequence is its own piece, so counts, conversions and repairs agree.
 */
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using base::Text;

namespace {

// "a", U+1F600 (two UTF-16 units), "b", "中": UTF-16 indexes a=0, 😀=1..2, b=3, 中=4.
const std::string kMixed =
    "a\xF0\x9F\x98\x80"
    "b中";
// Four bytes in UTF-8 and a surrogate pair in UTF-16, so byte, unit and code-point counts all
// differ for it.
const std::string kSmiley = "\xF0\x9F\x98\x80";

// Each case also checks the size of toUtf16's output, so utf16Length agrees with the real
// conversion even on ill-formed input, where each U+FFFD is one unit.
TEST(TextTest, Utf16LengthCountsUnitsOfEachCharacter) {
  struct Case {
    std::string text;
    std::size_t units;
    std::size_t codePoints;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 3, 3},
      {"中文", 2, 2},
      {kSmiley, 2, 1},
      {kMixed, 5, 4},
      {"房间名不能超过", 7, 7},
      {"é", 1, 1},
      // Ill-formed pieces count as one U+FFFD each.
      {"\xFF", 1, 1},
      {"\xE4\xB8", 1, 1},       // 中 cut short: one piece
      {"\xED\xA0\x80", 3, 3},   // an encoded surrogate: three pieces
      {"x\xF0\x9F\x98", 2, 2},  // emoji cut short after "x"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::utf16Length(c.text), c.units) << c.text;
    EXPECT_EQ(Text::toUtf16(c.text).size(), c.units) << c.text;
    EXPECT_EQ(Text::codePointCount(c.text), c.codePoints) << c.text;
  }
}

// Location and length are in UTF-16 units of kMixed. A range that starts or ends inside the
// emoji's pair drops the emoji instead of returning half of it.
TEST(TextTest, Utf16SubstringNeverSplitsACharacter) {
  struct Case {
    std::size_t location;
    std::size_t length;
    std::string expected;
  };
  // As an example, {0, 3} covers unit 0 for "a" and units 1 and 2 for both halves of the pair, so
  // it returns "a" followed by the smiley.
  const Case cases[] = {
      {0, 1, "a"},
      {0, 2, "a"},  // end inside the pair: the emoji is left out
      {0, 3, "a" + kSmiley},
      {1, 2, kSmiley},
      {2, 2, "b"},  // start inside the pair: the emoji is left out
      {2, 1, ""},
      {3, 2, "b中"},
      {4, 10, "中"},  // runs past the end
      {5, 1, ""},     // starts at the end
      {9, 1, ""},     // starts past the end
      {0, 0, ""},
      {0, SIZE_MAX, kMixed},  // no overflow of location + length
      {1, SIZE_MAX, kSmiley + "b中"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::utf16Substring(kMixed, c.location, c.length), c.expected)
        << c.location << "+" << c.length;
  }
}

TEST(TextTest, PrefixesEndOnCharacterBoundaries) {
  // A 20-unit limit on 19 CJK characters and an emoji keeps the 19 characters.
  const std::string nineteen = "一二三四五六七八九十一二三四五六七八九";
  // The 19 characters take one unit each and the emoji needs two more, so a limit of 20 stops
  // before the emoji and 21 takes it whole.
  EXPECT_EQ(Text::prefixUtf16(nineteen + kSmiley, 20), nineteen);
  EXPECT_EQ(Text::prefixUtf16(nineteen + kSmiley, 21), nineteen + kSmiley);
  EXPECT_EQ(Text::prefixUtf16("abc", 0), "");

  // Counts code points, not units, so 2 takes "a" and the whole emoji.
  EXPECT_EQ(Text::prefixCodePoints(kMixed, 2), "a" + kSmiley);
  EXPECT_EQ(Text::prefixCodePoints(kMixed, 100), kMixed);
  EXPECT_EQ(Text::prefixCodePoints(kMixed, 0), "");

  struct Case {
    std::size_t maxBytes;
    std::string expected;
  };
  // Each of 中 and 文 is three bytes, so 2 bytes keep nothing, 3 to 5 keep 中, and 6 or more keep
  // both.
  for (const Case& c : {Case{0, ""}, Case{2, ""}, Case{3, "中"}, Case{5, "中"}, Case{6, "中文"},
                        Case{60, "中文"}}) {
    EXPECT_EQ(Text::prefixBytes("中文", c.maxBytes), c.expected) << c.maxBytes;
  }
}

TEST(TextTest, ConvertsBetweenUtf16IndexesAndByteOffsets) {
  // The bytes of kMixed are "a" at 0, the emoji at 1 to 4, "b" at 5 and 中 at 6 to 8, nine in all.
  // Indexes past the end clamp to 9.
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 0), 0u);
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 1), 1u);
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 2), 1u);  // inside the pair: rounds down
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 3), 5u);
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 4), 6u);
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 5), 9u);
  EXPECT_EQ(Text::byteOffsetOfUtf16Index(kMixed, 50), 9u);

  EXPECT_EQ(Text::utf16IndexOfByteOffset(kMixed, 0), 0u);
  EXPECT_EQ(Text::utf16IndexOfByteOffset(kMixed, 1), 1u);
  // A byte offset inside the emoji maps to its first unit, index 1, and offsets past the end clamp
  // to 5 units.
  EXPECT_EQ(Text::utf16IndexOfByteOffset(kMixed, 3), 1u);  // inside the emoji
  EXPECT_EQ(Text::utf16IndexOfByteOffset(kMixed, 5), 3u);
  EXPECT_EQ(Text::utf16IndexOfByteOffset(kMixed, 9), 5u);
  EXPECT_EQ(Text::utf16IndexOfByteOffset(kMixed, 99), 5u);
}

TEST(TextTest, Utf16RoundTripAndLoneSurrogates) {
  // U+10FFFF is the highest code point and the last one encoded as a surrogate pair.
  for (const std::string& s :
       {std::string(), std::string("abc"), kMixed, std::string("\xF4\x8F\xBF\xBF")}) {  // U+10FFFF
    EXPECT_EQ(Text::fromUtf16(Text::toUtf16(s)), s);
  }
  EXPECT_EQ(Text::toUtf16(kSmiley), std::u16string(u"\xD83D\xDE00"));
  // A high surrogate with no low one after it, a lone low surrogate, and a pair in the wrong order
  // each become U+FFFD, which is three bytes in UTF-8.
  EXPECT_EQ(Text::fromUtf16(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Text::fromUtf16(u"x\xDC00"), "x\xEF\xBF\xBD");
  EXPECT_EQ(Text::fromUtf16(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // reversed pair
}

TEST(TextTest, ValidatesAndRepairsUtf8) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string input;
    bool valid;
    std::string repaired;
  };
  // Overlong forms, encoded surrogates and values above U+10FFFF get one U+FFFD per byte, while a
  // sequence cut short gets a single one. An embedded NUL is valid UTF-8.
  const Case cases[] = {
      {"", true, ""},
      {"abc", true, "abc"},
      {"中文" + kSmiley, true, "中文" + kSmiley},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
      {"\xC0\xAF", false, r + r},                  // overlong "/"
      {"\xE0\x80\x80", false, r + r + r},          // overlong NUL
      {"\xED\xA0\x80", false, r + r + r},          // encoded surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // beyond U+10FFFF
      {"a\xE4\xB8", false, "a" + r},               // cut short at the end
      {"\xE4\xB8"
       "a",
       false, r + "a"},  // cut short before ASCII
      {"\xFF\xFE", false, r + r},
      {"\x80", false, r},  // stray continuation byte
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::isValidUtf8(c.input), c.valid) << c.input;
    EXPECT_EQ(Text::repairUtf8(c.input), c.repaired) << c.input;
    // Whatever the input, the repaired text must validate.
    EXPECT_TRUE(Text::isValidUtf8(Text::repairUtf8(c.input)));
  }
}

TEST(TextTest, NextCodePointWalksAndStopsAtTheEnd) {
  std::size_t offset = 0;
  // Each call decodes one character at offset and moves offset past it, so the emoji takes offset
  // from 1 to 5.
  EXPECT_EQ(Text::nextCodePoint(kMixed, offset), U'a');
  EXPECT_EQ(Text::nextCodePoint(kMixed, offset), U'\U0001F600');
  EXPECT_EQ(offset, 5u);
  // Skips "b".
  Text::nextCodePoint(kMixed, offset);
  EXPECT_EQ(Text::nextCodePoint(kMixed, offset), U'中');
  EXPECT_EQ(offset, kMixed.size());
  // At the end it returns the replacement character and leaves the offset unchanged, so a loop
  // calling it cannot run past the text.
  EXPECT_EQ(Text::nextCodePoint(kMixed, offset), Text::kReplacementCharacter);
  EXPECT_EQ(offset, kMixed.size());

  std::string out;
  // A surrogate value and anything above U+10FFFF are each written as U+FFFD.
  Text::appendUtf8(out, 0xD800);
  Text::appendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string input;
    std::string encoded;
  };
  // Only letters, digits and "-._~" stay as they are. Every other byte, including each byte of
  // multi-byte UTF-8, becomes % followed by two upper-case hex digits, and each case must also
  // decode back to its input.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"中", "%E4%B8%AD"},
      {kSmiley, "%F0%9F%98%80"},
      {"ab+/=", "ab%2B%2F%3D"},  // Base64 in a query value
      {"\n\x7F", "%0A%7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::percentEncode(c.input), c.encoded) << c.input;
    EXPECT_EQ(Text::percentDecode(c.encoded), c.input) << c.encoded;
  }
  // The second argument names extra ASCII characters to keep. A non-ASCII byte given there is
  // still encoded.
  EXPECT_EQ(Text::percentEncode("a/b c=d", "/="), "a/b%20c=d");
  EXPECT_EQ(Text::percentEncode("中", "\xE4"), "%E4%B8%AD");  // only ASCII can be kept
}

TEST(TextTest, PercentDecodingRefusesMalformedInput) {
  // Lower-case hex is accepted. "+" turns into a space only when the second argument is true.
  EXPECT_EQ(Text::percentDecode("%e4%b8%ad"), "中");
  EXPECT_EQ(Text::percentDecode("a+b"), "a+b");
  EXPECT_EQ(Text::percentDecode("a+b%2B", true), "a b+");
  EXPECT_EQ(Text::percentDecode("100%25"), "100%");
  // A lone or short "%", non-hex digits, and decoded bytes that are not valid UTF-8 all give no
  // value.
  for (const char* bad : {"%", "abc%", "%4", "a%4", "%zz", "%G0", "%%", "%FF", "%E4%B8"}) {
    EXPECT_FALSE(Text::percentDecode(bad).has_value()) << bad;
  }
}

TEST(TextTest, DecodesHtmlEntities) {
  struct Case {
    std::string input;
    std::string decoded;
  };
  // Named entities are case-sensitive and need their ";". Numeric references take decimal, x or X,
  // with ";" optional. Zero, surrogates, values above U+10FFFF and overflowing numbers give
  // U+FFFD, and 128 to 159 map through Windows-1252. Unknown names and bare "&" stay as written,
  // and text is decoded only once.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"&amp;", "&"},
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"&quot;hi&quot; &apos;x&apos;", "\"hi\" 'x'"},
      {"a&nbsp;b",
       "a\xC2\xA0"
       "b"},
      {"&copy; 2024 &reg; &trade;", "© 2024 ® ™"},
      {"&hellip;&mdash;&ndash;&ldquo;&rdquo;&lsquo;&rsquo;", "…—–“”‘’"},
      {"&eacute;&Eacute;&yuml;&szlig;", "éÉÿß"},
      {"&Omega;&omega;&sigmaf;&Pi;&pi;&thetasym;", "ΩωςΠπϑ"},
      {"&euro;&yen;&pound;&middot;&times;&divide;", "€¥£·×÷"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#x4E2D;&#20013;", "中中"},
      {"&#128512;", kSmiley},
      {"&#65 and &#x42", "A and B"},  // numeric references may lack ";"
      {"&#0;&#xD800;&#x110000;&#99999999999999;",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#150;&#128;", "–€"},  // Windows-1252 range
      {"AT&T", "AT&T"},
      {"&unknown; &amp", "&unknown; &amp"},
      {"&#; &#x; &", "&#; &#x; &"},
      {"&&amp;", "&&"},
      {"&amp;lt;", "&lt;"},  // decoded once only
      {"&AMP;", "&AMP;"},    // names are case-sensitive
      {"中&nbsp;文", "中\xC2\xA0文"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::decodeHtmlEntities(c.input), c.decoded) << c.input;
  }
}

TEST(TextTest, TrimsWhiteSpace) {
  struct Case {
    std::string input;
    std::string trimmed;
    std::string asciiTrimmed;
  };
  // trim also removes Unicode space such as U+3000, no-break space, U+2028 and U+2003, while
  // trimAscii leaves these alone. Space between words is kept in both.
  const Case cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"  a b  ", "a b", "a b"},
      {"\t\n x\r\n", "x", "x"},
      {"\xE3\x80\x80中文\xE3\x80\x80", "中文", "\xE3\x80\x80中文\xE3\x80\x80"},  // U+3000
      {"\xC2\xA0x\xC2\xA0", "x", "\xC2\xA0x\xC2\xA0"},                           // no-break space
      {"\xE2\x80\xA8x\xE2\x80\x83 ", "x", "\xE2\x80\xA8x\xE2\x80\x83"},
      {" \xFF ", "\xFF", "\xFF"},  // an ill-formed byte is not white space
      {"a \xE3\x80\x80 b", "a \xE3\x80\x80 b", "a \xE3\x80\x80 b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::trim(c.input), c.trimmed) << c.input;
    EXPECT_EQ(Text::trimAscii(c.input), c.asciiTrimmed) << c.input;
  }
}

TEST(TextTest, TrimsTheChosenAsciiSpaceOnly) {
  using Space = Text::AsciiSpace;
  struct Case {
    std::string input;
    Space which;
    std::string trimmed;
  };
  // All also removes vertical tab and form feed. BlanksAndLineBreaks removes space, tab, CR and
  // LF, and Blanks removes only space and tab. Non-ASCII space is never removed.
  const Case cases[] = {
      {"\v\f \tx\r\n", Space::All, "x"},
      {"\v\f \tx\r\n", Space::BlanksAndLineBreaks, "\v\f \tx"},
      {" \r\n\tx \t", Space::BlanksAndLineBreaks, "x"},
      {" \tx\r\n", Space::Blanks, "x\r\n"},
      {"\t a b \t", Space::Blanks, "a b"},
      {"\xC2\xA0x", Space::All, "\xC2\xA0x"},
      {"", Space::Blanks, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text::trimAscii(c.input, c.which), c.trimmed) << static_cast<int>(c.which);
}

TEST(TextTest, ReadsHexDigitsOfEitherCase) {
  const std::string digits = "0123456789abcdefABCDEF";
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(Text::hexDigitValue(digits[i]), values[i]) << digits[i];
  // The rejected characters include the neighbours of each accepted range, such as '/', ':', '@',
  // '`', 'g' and 'G'.
  for (char c : {'g', 'G', '/', ':', '@', '`', 'x', ' ', '\0', '\xFF'})
    EXPECT_EQ(Text::hexDigitValue(c), -1) << static_cast<int>(c);
}

TEST(TextTest, ChangesCaseOfAsciiOnly) {
  // Only A to Z and a to z change case, so accented letters and CJK text pass through unchanged.
  EXPECT_EQ(Text::toLowerAscii("ABC中Def É"), "abc中def É");
  EXPECT_EQ(Text::toUpperAscii("abc中Def é"), "ABC中DEF é");
  EXPECT_EQ(Text::toUpperAscii("d41d8cd98f00b204"), "D41D8CD98F00B204");
}

}  // namespace
