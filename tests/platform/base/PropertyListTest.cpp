/*
 * Checks the XML property-list reader and writer on Value trees. Writing a tree and reading it
 * back gives an equal tree whose values keep their kinds, and writing that tree again gives the
 * same text. Hand-written files with comments, entities, CDATA and loose spacing read as expected,
 * and each malformed input fails with an error naming a line. Nesting is allowed at 200 levels and
 * refused at 300. Dates convert to and from ISO text in UTC and clamp at the year bounds, and
 * files are written atomically with the mode asked for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/base/FileUtil.h"
#include "platform/base/PropertyList.h"
#include "support/TestSupport.h"

namespace {

using base::PropertyList;
using base::Value;

// Holds one value of each kind plus the hard cases: text that needs escaping, a control character
// and multi-byte UTF-8, both integer extremes, a double widened from a float so its shortest
// digits are long, the smallest subnormal, and a key containing markup characters.
Value sample() {
  Value::Dictionary d;
  d["string"] = "text with <&> \"quotes\" 'apos' \t tab\nline\r\nwindows 直播 \x01";
  d["empty"] = "";
  d["int"] = -42;
  d["min"] = std::numeric_limits<int64_t>::min();
  d["umax"] = std::numeric_limits<uint64_t>::max();
  d["real"] = static_cast<double>(0.55f);
  d["tiny"] = 5e-324;
  d["yes"] = true;
  d["no"] = false;
  d["data"] = Value(Value::Bytes{0, 1, 2, 250, 255});
  d["date"] = Value(Value::Date{1767225600.25});
  d["list"] = Value::array({1, "two", Value::array(), Value::dictionary()});
  d["nested"] = Value::dictionary({{"inner", Value::dictionary({{"k", 3.5}})}});
  d["key <&> with \"escapes\""] = 1;
  return Value(std::move(d));
}

TEST(PropertyListTest, RoundTripsEveryKind) {
  const Value original = sample();
  const std::string xml = PropertyList::writeXml(original);
  std::string error;
  auto read = PropertyList::readXml(xml, &error);
  ASSERT_TRUE(read) << error << "\n" << xml;
  EXPECT_EQ(*read, original);
  // Equality alone could hide a change of kind, so the kinds are checked too: umax must come back
  // Unsigned and not as a wrapped Integer, and the date must stay a Date and not become text.
  EXPECT_EQ((*read)["int"].type(), Value::Type::Integer);
  EXPECT_EQ((*read)["umax"].type(), Value::Type::Unsigned);
  EXPECT_EQ((*read)["real"].type(), Value::Type::Double);
  EXPECT_EQ((*read)["yes"].type(), Value::Type::Bool);
  EXPECT_EQ((*read)["date"].type(), Value::Type::Date);
  // Writing the read tree again must give the same text byte for byte, so the written form is
  // stable across a round trip.
  EXPECT_EQ(PropertyList::writeXml(*read), xml);
}

TEST(PropertyListTest, RoundTripsNonFiniteReals) {
  // HUGE_VAL is infinity. NaN is checked with isnan because it never equals itself, and -0.0 by
  // its sign bit because it compares equal to 0.0.
  const Value v = Value::array({HUGE_VAL, -HUGE_VAL, std::nan(""), -0.0});
  auto read = PropertyList::readXml(PropertyList::writeXml(v));
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)[size_t{0}].doubleValue(), HUGE_VAL);
  EXPECT_EQ((*read)[size_t{1}].doubleValue(), -HUGE_VAL);
  EXPECT_TRUE(std::isnan((*read)[size_t{2}].doubleValue()));
  EXPECT_TRUE(std::signbit((*read)[size_t{3}].doubleValue()));
}

// The null under "z" is written as nothing at all, neither key nor value. Empty containers are
// self-closed, and each level of nesting adds one tab.
TEST(PropertyListTest, WritesTheUsualLayout) {
  const Value v = Value::dictionary(
      {{"a", 1}, {"b", Value::array({true, "x"})}, {"c", Value::dictionary()}, {"z", nullptr}});
  EXPECT_EQ(PropertyList::writeXml(v),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>a</key>\n"
            "\t<integer>1</integer>\n"
            "\t<key>b</key>\n"
            "\t<array>\n"
            "\t\t<true/>\n"
            "\t\t<string>x</string>\n"
            "\t</array>\n"
            "\t<key>c</key>\n"
            "\t<dict/>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST(PropertyListTest, ReadsHandWrittenFiles) {
  // Exercises the DOCTYPE and comments being skipped, named, decimal and hex character references,
  // CDATA kept as written, spaces around integer text, a leading plus, a real with an exponent,
  // and base64 split across lines.
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "http://example.com/PropertyList-1.0.dtd">
<!-- written by hand -->
<plist version="1.0">
<dict>
  <key>name</key> <string>a &amp; b &lt;c&gt; &#x41;&#66; &#x76F4;</string>
  <key>cdata</key><string><![CDATA[<not markup> & stays]]></string>
  <key>empty</key><string/>
  <key>spaced</key><integer>  12 </integer>
  <key>plus</key><integer>+7</integer>
  <key>real</key><real>1e3</real>
  <key>data</key><data>
    aGVs
    bG8=
  </data>
  <key>date</key><date>2024-02-29T12:34:56Z</date>
  <key>flag</key><true></true>
  <key>list</key><array/>
</dict>
</plist>
)";
  std::string error;
  auto v = PropertyList::readXml(xml, &error);
  ASSERT_TRUE(v) << error;
  EXPECT_EQ((*v)["name"].string(), "a & b <c> AB 直");
  EXPECT_EQ((*v)["cdata"].string(), "<not markup> & stays");
  EXPECT_EQ((*v)["empty"], Value(""));
  EXPECT_EQ((*v)["spaced"], Value(12));
  EXPECT_EQ((*v)["plus"], Value(7));
  EXPECT_EQ((*v)["real"].type(), Value::Type::Double);
  EXPECT_EQ((*v)["real"].doubleValue(), 1000.0);
  EXPECT_EQ((*v)["data"], Value(Value::Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ((*v)["date"].date().secondsSince1970, 1709210096.0);
  EXPECT_EQ((*v)["flag"], Value(true));
  EXPECT_TRUE((*v)["list"].isArray());
}

// The name is only printed when a case fails.
struct MalformedCase {
  const char* name;
  std::string xml;
};

std::string doc(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// For a depth of 2 this gives "<array><array></array></array>".
std::string nestedArrays(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i)
    s += "<array>";
  for (int i = 0; i < depth; ++i)
    s += "</array>";
  return s;
}

TEST(PropertyListTest, MalformedInputGivesAnErrorNamingTheLine) {
  // The overflow cases are just past the limits: the 20-digit number exceeds even the unsigned
  // maximum, and the negative one is one below the int64 minimum. "aGVsb" leaves a single symbol
  // in its last base64 group, and the 29th of February falls in a year that is not a leap year.
  const MalformedCase cases[] = {
      {"empty input", ""},
      {"only a declaration", "<?xml version=\"1.0\"?>"},
      {"empty plist", doc("")},
      {"self-closed plist", "<plist/>"},
      {"unknown element", doc("<thing>1</thing>")},
      {"mismatched close", doc("<dict></array>")},
      {"key without value", doc("<dict><key>a</key></dict>")},
      {"value without key", doc("<dict><string>a</string></dict>")},
      {"bad integer", doc("<integer>12a</integer>")},
      {"integer overflow", doc("<integer>99999999999999999999</integer>")},
      {"negative overflow", doc("<integer>-9223372036854775809</integer>")},
      {"empty integer", doc("<integer></integer>")},
      {"bad real", doc("<real>1.2.3</real>")},
      {"bad base64", doc("<data>@@@@</data>")},
      {"base64 with a lone symbol", doc("<data>aGVsb</data>")},
      {"bad month", doc("<date>2026-13-01T00:00:00Z</date>")},
      {"bad day", doc("<date>2026-02-29T00:00:00Z</date>")},
      {"date without zone", doc("<date>2026-01-01T00:00:00</date>")},
      {"truncated", "<plist version=\"1.0\">\n<dict>\n<key>a</key>\n<string>abc"},
      {"unterminated tag", "<plist version=\"1.0\"><dict"},
      {"unterminated comment", "<!-- <plist>"},
      {"unknown entity", doc("<string>&foo;</string>")},
      {"surrogate reference", doc("<string>&#xD800;</string>")},
      {"huge reference", doc("<string>&#99999999;</string>")},
      {"text after the end", doc("<true/>") + "trailing"},
      {"two roots", doc("<true/><false/>")},
      {"content in true", doc("<true>x</true>")},
      {"bare text", "hello"},
      {"nested too deeply", doc(nestedArrays(300))},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(PropertyList::readXml(c.xml, &error)) << c.name;
    // Every failure must report a position, including empty input and input that is cut short.
    EXPECT_NE(error.find("line "), std::string::npos) << c.name << ": " << error;
  }
}

TEST(PropertyListTest, DeepButAllowedNestingReads) {
  // Read at 200 levels here and refused at 300 above, so the depth limit lies between the two.
  EXPECT_TRUE(PropertyList::readXml(doc(nestedArrays(200))));
}

TEST(PropertyListTest, DatesAreIsoTextInUtc) {
  // Fractional seconds are written only when present. Negative seconds count back before 1970, and
  // values far outside the range clamp to the first or last second the four-digit year allows.
  const std::pair<double, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {1767225600.25, "2026-01-01T00:00:00.25Z"},
      {1709210096, "2024-02-29T12:34:56Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1e300, "9999-12-31T23:59:59Z"},
      {-1e300, "0001-01-01T00:00:00Z"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(PropertyList::formatDate(seconds), text);
  }
  EXPECT_EQ(PropertyList::parseDate("2026-01-01T00:00:00.25Z"), 1767225600.25);
  EXPECT_EQ(PropertyList::parseDate("1969-12-31T23:59:59Z"), -1.0);
  // parseDate gives an empty optional for a space in place of T, a dot with no digits, year zero
  // and hour 24.
  EXPECT_FALSE(PropertyList::parseDate("2026-01-01 00:00:00Z"));
  EXPECT_FALSE(PropertyList::parseDate("2026-01-01T00:00:00.Z"));
  EXPECT_FALSE(PropertyList::parseDate("0000-01-01T00:00:00Z"));
  EXPECT_FALSE(PropertyList::parseDate("2026-01-01T24:00:00Z"));
}

TEST(PropertyListTest, FilesAreWrittenAtomicallyWithTheirMode) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "settings.plist";
  // With the umask at zero the mode passed is the mode the file gets, so the check below shows
  // writeFile set 0600 rather than keeping the old file's 0644.
  const mode_t oldMask = ::umask(0);
  ASSERT_TRUE(base::FileUtil::writeFileAtomically(path, "old", 0644));
  std::string error;
  ASSERT_TRUE(PropertyList::writeFile(path, sample(), 0600, &error)) << error;
  ::umask(oldMask);
  EXPECT_EQ(base::FileUtil::permissions(path), mode_t{0600});
  // Only the settings file remains, so the atomic write left no temporary file in the folder.
  EXPECT_EQ(base::FileUtil::listFolder(dir.path()), std::vector<std::string>{"settings.plist"});
  auto read = PropertyList::readFile(path, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, sample());

  // The error names the file both when it is missing and when it cannot be parsed.
  EXPECT_FALSE(PropertyList::readFile(dir.path() / "missing.plist", &error));
  EXPECT_NE(error.find("missing.plist"), std::string::npos);
  ASSERT_TRUE(base::FileUtil::writeFileAtomically(path, "<plist><dict>"));
  EXPECT_FALSE(PropertyList::readFile(path, &error));
  EXPECT_NE(error.find("settings.plist"), std::string::npos) << error;
}

}  // namespace
