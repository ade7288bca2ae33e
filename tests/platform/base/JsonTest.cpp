#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace {

using base::Json;
using base::Value;

TEST(JsonTest, KeepsNumberKindsApart) {
  auto v = Json::parse(
      R"({"i":1,"n":-1,"u":18446744073709551615,"d":1.0,"e":2e3,"b":true,"s":"x","z":null,)"
      R"("a":[],"o":{},"big":123456789012345678901234567890})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["i"].type(), Value::Type::Integer);
  EXPECT_EQ((*v)["n"].type(), Value::Type::Integer);
  EXPECT_EQ((*v)["u"].type(), Value::Type::Unsigned);
  EXPECT_EQ((*v)["u"].unsignedValue(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ((*v)["d"].type(), Value::Type::Double);
  EXPECT_EQ((*v)["e"].type(), Value::Type::Double);
  EXPECT_EQ((*v)["b"].type(), Value::Type::Bool);
  EXPECT_EQ((*v)["s"].type(), Value::Type::String);
  EXPECT_TRUE(v->contains("z"));
  EXPECT_TRUE((*v)["z"].isNull());
  EXPECT_TRUE((*v)["a"].isArray());
  EXPECT_TRUE((*v)["o"].isDictionary());
  EXPECT_EQ((*v)["big"].type(), Value::Type::Double);

  // And back out: 1.0 stays a double, true stays a bool, not 1.
  EXPECT_EQ(Json::write(Value::array({Value(1), Value(1.0), Value(true)})), "[1,1.0,true]");
  const std::string text = Json::write(*v);
  auto again = Json::parse(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(Json::write(*again), text);
  EXPECT_EQ((*again)["d"].type(), Value::Type::Double);
  EXPECT_EQ((*again)["u"].type(), Value::Type::Unsigned);
}

TEST(JsonTest, WritesCompactAndPretty) {
  const Value v = Value::dictionary({{"b", "x"}, {"a", Value::array({1, 2.5, true, nullptr})}});
  EXPECT_EQ(Json::write(v), R"({"a":[1,2.5,true,null],"b":"x"})");
  EXPECT_EQ(Json::write(v, true),
            "{\n  \"a\": [\n    1,\n    2.5,\n    true,\n    null\n  ],\n  \"b\": \"x\"\n}");
}

TEST(JsonTest, WritesWhatJsonCannotHoldWithoutThrowing) {
  Value v = Value::dictionary({{"bytes", Value(Value::Bytes{'h', 'i', '!'})},
                               {"date", Value(Value::Date{1767225600})},
                               {"nan", Value(std::nan(""))},
                               {"bad", Value(std::string("a\xff"))}});
  EXPECT_EQ(Json::write(v),
            "{\"bad\":\"a\xEF\xBF\xBD\",\"bytes\":\"aGkh\",\"date\":\"2026-01-01T00:00:00Z\","
            "\"nan\":null}");
}

// Values built with nlohmann from outside text: a bad byte (a stray 0xFF, a cut sequence, an
// encoded surrogate) becomes U+FFFD, in keys too, compact and indented, in both kinds of object.
TEST(JsonTest, DumpsNlohmannValuesWithBadUtf8Replaced) {
  const std::string bad =
      "a\xff"
      "b\xe7\x9b"
      "c\xed\xa0\x80";
  const std::string fixed =
      "a\xEF\xBF\xBD"
      "b\xEF\xBF\xBD"
      "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
  const nlohmann::json plain = {{"k" + bad, bad}};
  EXPECT_EQ(Json::dump(plain), "{\"k" + fixed + "\":\"" + fixed + "\"}");
  EXPECT_EQ(Json::dump(plain, 2), "{\n  \"k" + fixed + "\": \"" + fixed + "\"\n}");
  const nlohmann::ordered_json ordered = {{"z", 1}, {"msg", bad}};
  EXPECT_EQ(Json::dump(ordered), "{\"z\":1,\"msg\":\"" + fixed + "\"}");
  // Good text is written as nlohmann writes it.
  const nlohmann::json good = {{"直播", "a\"b"}};
  EXPECT_EQ(Json::dump(good), good.dump());
}

TEST(JsonTest, DecodesEscapesAndUnicode) {
  auto v = Json::parse(R"(["\u00e9\ud83d\ude00", "a\"b\\c\n", "直播"])");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[size_t{0}].string(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ((*v)[size_t{1}].string(), "a\"b\\c\n");
  EXPECT_EQ((*v)[size_t{2}].string(), "直播");
}

TEST(JsonTest, DuplicateKeysKeepTheLastValue) {
  auto v = Json::parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["a"], Value(2));
}

TEST(JsonTest, RejectsMalformedTextWithAnErrorText) {
  const std::string cases[] = {
      "",         "   ",        "{",      "[1,]",     "{\"a\":}",
      "{'a':1}",  "[1] x",      "[1][2]", "[1,\xff]", "[\"\\ud8x0\"]",
      "{\xff:1}", "{\"a\":1,}", "[01]",   "[NaN]",    std::string("[1,\0 2]", 7),
  };
  for (const auto& text : cases) {
    std::string error;
    EXPECT_FALSE(Json::parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
  }
}

TEST(JsonTest, BytesThatAreNotUtf8InAStringReadAsReplacementCharacters) {
  struct Case {
    std::string text;
    std::string expected;  // the string value read
  };
  const Case cases[] = {
      {"[\"\xff\"]", "\xEF\xBF\xBD"},
      {"[\"ab\xff\xfe"
       "cd\"]",
       "ab\xEF\xBF\xBD\xEF\xBF\xBD"
       "cd"},
      // A sequence cut short counts as one piece.
      {"[\"a\xe7\x9b"
       "b\"]",
       "a\xEF\xBF\xBD"
       "b"},
      // An encoded surrogate is no UTF-8 either.
      {"[\"c\xed\xa0\x80\"]", "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Cut off at the end of the value.
      {"[\"\xc3\"]", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto v = Json::parse(c.text, &error);
    ASSERT_TRUE(v) << c.text << ": " << error;
    EXPECT_EQ((*v)[size_t{0}].string(), c.expected) << c.text;
  }
  // The rest of the reply is read as it stands, keys included.
  auto reply = Json::parse("{\"code\":0,\"data\":{\"na\xffme\":\"x\",\"title\":\"t\xc0\"}}");
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["code"], Value(0));
  EXPECT_EQ((*reply)["data"]["na\xEF\xBF\xBDme"], Value("x"));
  EXPECT_EQ((*reply)["data"]["title"], Value("t\xEF\xBF\xBD"));
  EXPECT_EQ(Json::parseFragment("\"\xff\""), Value("\xEF\xBF\xBD"));
}

// An escaped surrogate without its other half is one bad character, read as U+FFFD as a byte
// that is not UTF-8 is: the rest of the text stands.
TEST(JsonTest, AnEscapedSurrogateWithoutItsOtherHalfReadsAsAReplacementCharacter) {
  const std::string bad = "\xEF\xBF\xBD";
  const std::string pair = "\xF0\x9F\x98\x80";  // U+1F600, escaped "\ud83d\ude00"
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // the string read
  };
  const Case cases[] = {
      {"a high one alone", R"(["\ud83d"])", bad},
      {"a high one within a text", R"(["a\ud83db"])", "a" + bad + "b"},
      {"a high one in capitals", R"(["\uD83D."])", bad + "."},
      {"a low one first", R"(["\ude00x"])", bad + "x"},
      {"two high ones, the second paired", R"(["\ud83d\ud83d\ude00"])", bad + pair},
      {"a high one before another escape", R"(["\ud83d\n"])", bad + "\n"},
      {"a high one before an escaped letter", R"(["\ud83d\u0041"])", bad + "A"},
      {"a high one before an escaped backslash", R"(["\ud83d\\"])", bad + "\\"},
      {"a pair as it was", R"(["\ud83d\ude00"])", pair},
      {"an escaped backslash before the letters", R"(["\\ud83d"])", "\\ud83d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<Value> read = Json::parse(c.text, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ((*read)[size_t{0}].string(), c.expected);
    // Read in pieces of any size, the same.
    for (size_t size : {size_t{1}, size_t{2}, size_t{7}}) {
      size_t at = 0;
      const auto pieces = Json::parse(
          [&](std::string& piece) {
            if (at >= c.text.size())
              return false;
            piece = c.text.substr(at, size);
            at += size;
            return true;
          },
          Json::ParseOptions{});
      EXPECT_EQ(pieces, read) << "in pieces of " << size;
    }
  }
  // The rest of a reply stands, keys included, and a long one read through the screen too.
  const std::string reply = R"({"code":0,"data":{"title":"live \ud83d","room_id":7,"\udc00":1}})";
  for (const Json::ParseOptions& options :
       {Json::ParseOptions{}, Json::ParseOptions{.maxStringCodePoints = 3, .maxHeldBytes = 64}}) {
    const std::optional<Value> read = Json::parse(reply, options);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["code"], Value(0));
    EXPECT_EQ((*read)["data"]["room_id"], Value(7));
    EXPECT_EQ((*read)["data"][bad], Value(1));
    EXPECT_EQ((*read)["data"]["title"].string().substr(0, 3), "liv");
  }
  EXPECT_EQ((*Json::parse(reply))["data"]["title"], Value("live " + bad));
  // An escape that is no escape is still no JSON.
  for (const char* text : {R"(["\ud83d\x"])", R"(["\ud8"])", R"(["\ud83d\ud8"])"}) {
    std::string error;
    EXPECT_FALSE(Json::parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(JsonTest, StringValuesCanBeBoundedInCodePoints) {
  struct Case {
    size_t bound;
    std::string value;
    std::string kept;
  };
  const Case cases[] = {
      {3, "abcdef", "abc"},
      {3, "abc", "abc"},
      {2, "测试文字", "测试"},
      {1, "\U0001F468\u200D\U0001F468", "\U0001F468"},
      // Repaired first: the bad byte counts as the one U+FFFD it reads as.
      {2,
       "a\xff"
       "bc",
       "a\xEF\xBF\xBD"},
      {0, "abcdef", "abcdef"},  // unbounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Json::ParseOptions options;
    options.maxStringCodePoints = c.bound;
    auto v = Json::parse("{\"key that is long\":[\"" + c.value + "\"]}", options);
    ASSERT_TRUE(v);
    // Keys stay whole.
    EXPECT_EQ((*v)["key that is long"][size_t{0}].string(), c.kept);
  }
}

// A text cut while parsing, and the short texts and keys read after it, keep only their own
// size: a reply of a few long names must not stay megabytes large once it is cut.
TEST(JsonTest, TextsReadAfterALongOneHoldOnlyTheirOwnSize) {
  const std::string longText(1 << 20, 'x');
  Json::ParseOptions options;
  options.maxStringCodePoints = 10;
  auto v = Json::parse(
      "{\"long\":\"" + longText + "\",\"short\":\"ab\",\"list\":[\"" + longText + "\",\"cd\"]}",
      options);
  ASSERT_TRUE(v);
  const Value* texts[] = {&(*v)["long"], &(*v)["short"], &(*v)["list"][size_t{0}],
                          &(*v)["list"][size_t{1}]};
  for (const Value* text : texts) {
    SCOPED_TRACE(text->string());
    EXPECT_LE(text->string().size(), 10u);
    EXPECT_LT(text->string().capacity(), 4096u);
  }
  for (const auto& [key, value] : v->dictionaryItems())
    EXPECT_LT(key.capacity(), 4096u) << key;
}

// Parses `text` handed over in pieces of `size` bytes.
std::optional<Value> parseInPieces(const std::string& text,
                                   size_t size,
                                   const Json::ParseOptions& options,
                                   std::string* error) {
  size_t at = 0;
  return Json::parse(
      [&](std::string& piece) {
        if (at >= text.size())
          return false;
        piece = text.substr(at, size);
        at += size;
        return true;
      },
      options, error);
}

// Every string value of `value` cut to `bound` code points, as the parse with that bound keeps it.
Value withValuesCut(const Value& value, size_t bound) {
  if (value.isString())
    return Value(std::string(base::Text::prefixCodePoints(value.string(), bound)));
  if (value.isArray()) {
    Value::Array items;
    for (const Value& item : value.arrayItems())
      items.push_back(withValuesCut(item, bound));
    return Value(std::move(items));
  }
  if (value.isDictionary()) {
    Value::Dictionary items;
    for (const auto& [key, item] : value.dictionaryItems())
      items.emplace(key, withValuesCut(item, bound));
    return Value(std::move(items));
  }
  return value;
}

// What a bounded string value cannot keep is passed over as it is read: the parse keeps what it
// kept when the whole string was read, wherever the cut falls (inside a character, an escape,
// a surrogate pair), and a text that is no JSON in the part passed over is still no JSON.
TEST(JsonTest, WhatABoundedStringCannotKeepIsPassedOverYetStillChecked) {
  const std::string x40(40, 'x');
  auto times = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += piece;
    return out;
  };
  const std::string texts[] = {
      "[\"" + x40 + "\"]",
      "[\"" + times("\\u00e9", 12) + "\"]",
      "[\"" + times("a\\ud83c\\udf81", 9) + "\"]",
      "[\"" + times("\xe6\xb5\x8b", 20) + "\",\"" + times("\xf0\x9f\x8e\x81", 20) + "\"]",
      "[\"" + times("\\n\\t\\\"\\\\\\/\\b\\f\\r", 6) + "\"]",
      // Keys stay whole, in objects at any depth, after values and lists.
      "{\"" + times("k", 50) + "\":\"" + x40 + "\",\"l\":[\"" + x40 + "\",{\"" + times("q", 50) +
          "\":[1,\"" + x40 + "\"]}],\"" + times("z", 60) + "\":{\"" + times("y", 70) + "\":\"" +
          x40 + "\"}}",
      // No JSON after the cut.
      "[\"" + x40 + "\x01\"]",
      "[\"" + x40 + "\\x\"]",
      "[\"" + x40 + "\\u12G4\"]",
      "[\"" + x40 + "\\udc00\"]",
      "[\"" + x40 + "\\ud800x\"]",
      "[\"" + x40 + "\\ud800\\u0041\"]",
      "[\"" + x40 + "\\ud800\\n\"]",
      "[\"" + x40 + "\\ud800\"]",
      "[\"" + x40,
      "[\"" + x40 + "\"",
  };
  for (const std::string& text : texts) {
    const std::optional<Value> whole = Json::parse(text);
    for (size_t bound : {1, 2, 3}) {
      SCOPED_TRACE(text + " kept to " + std::to_string(bound));
      Json::ParseOptions options;
      options.maxStringCodePoints = bound;
      for (size_t size : {size_t{1}, size_t{7}, size_t{4096}}) {
        std::string error;
        const std::optional<Value> read = parseInPieces(text, size, options, &error);
        if (!whole) {
          EXPECT_FALSE(read) << "in pieces of " << size;
          EXPECT_FALSE(error.empty());
        } else {
          ASSERT_TRUE(read) << "in pieces of " << size << ": " << error;
          EXPECT_EQ(*read, withValuesCut(*whole, bound)) << "in pieces of " << size;
        }
      }
    }
  }
}

// The parser holds a string, a number or the text between two of them whole while it reads it,
// and quotes it when it refuses it: past maxHeldBytes the text is refused in a few words, at
// that point and not before. A value string bounded in code points holds only what it keeps,
// and of a run of blanks only its start is read.
TEST(JsonTest, AStretchHeldPastTheBoundIsRefusedInAFewWords) {
  constexpr size_t kBound = 10000;
  auto repeated = [](const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
      out += piece;
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    size_t maxStringCodePoints;
    std::string error;  // empty: read
  };
  const std::string longString = "a string longer than 10000 bytes";
  const std::string longNumber = "a number longer than 10000 bytes";
  const std::string longStretch = "more than 10000 bytes with no string or number";
  const Case cases[] = {
      {"a string", "[\"" + std::string(20000, 's') + "\"]", 0, longString},
      {"a key, never cut", "{\"" + std::string(20000, 'k') + "\":1}", 10, longString},
      {"a number", "[" + std::string(20000, '7') + "]", 0, longNumber},
      {"a fraction", "[0." + std::string(20000, '7') + "]", 0, longNumber},
      {"nulls", "[" + repeated("null,", 4000) + "null]", 0, longStretch},
      {"brackets", repeated("[", 60) + repeated("],[", 4000) + repeated("]", 60), 0, longStretch},
      {"a string and the text after it",
       "[\"" + std::string(9900, 's') + "\"" + repeated(",true", 30) + "]", 0, longStretch},
      {"an error before the bound is the error", "[x" + std::string(20000, '7') + "]", 0,
       "syntax error while parsing value - invalid literal; last read: '[x'"},
      {"a string value cut to what it keeps", "[\"" + std::string(50000, 's') + "\",1]", 10, ""},
      {"a string within the bound", "[\"" + std::string(9990, 's') + "\"]", 0, ""},
      {"many strings and numbers", "[" + repeated("\"abc\",12,", 10000) + "1]", 0, ""},
      {"blanks, however many",
       "[" + std::string(50000, ' ') + "1," + std::string(50000, '\n') + "2]", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::ParseOptions options;
    options.maxHeldBytes = kBound;
    options.maxDepth = 100;
    options.maxStringCodePoints = c.maxStringCodePoints;
    std::string error;
    const std::optional<Value> read = Json::parse(c.text, options, &error);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << error;
      continue;
    }
    EXPECT_FALSE(read);
    // The error's position is the library's: only its words are ours.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(Json::refusedAsTooLarge(error),
              c.error != "syntax error while parsing value - invalid literal; last read: '[x'")
        << error;
    EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
  }
}

// An error quotes a few dozen characters of the text where it stopped, however much of it the
// parser held there.
TEST(JsonTest, AnErrorQuotesOnlyTheStartOfWhatItStoppedAt) {
  struct Case {
    const char* name;
    std::string text;
    std::string words;  // what the error says of where it stopped
  };
  const Case cases[] = {
      {"a string cut off", "[\"" + std::string(size_t{2} << 20, 'x'),
       "'\"" + std::string(39, 'x') + "...'"},
      {"a number too large", "[1" + std::string(size_t{1} << 20, '0') + "]",
       "'1" + std::string(39, '0') + "...'"},
      {"blanks before the end", "[" + std::string(size_t{1} << 20, ' '), "unexpected end of input"},
      {"a short one whole", "[tx]", "'[tx'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Json::parse(c.text, &error));
    EXPECT_NE(error.find(c.words), std::string::npos) << error.substr(0, 300);
    EXPECT_LT(error.size(), 300u);
  }
}

TEST(JsonTest, ArraysCanBeBoundedToTheirFirstItems) {
  struct Case {
    const char* name;
    size_t bound;
    std::string text;
    std::string kept;  // the parsed value written back
  };
  const Case cases[] = {
      {"scalars beyond the bound", 2, R"({"a":[1,"two",3.5,null,true]})", R"({"a":[1,"two"]})"},
      {"containers beyond the bound", 1, R"([{"x":[1,2]},{"y":{"z":[3]}},[4,[5]]])",
       R"([{"x":[1]}])"},
      {"a shorter list whole", 3, R"({"a":[1,2]})", R"({"a":[1,2]})"},
      {"each list its own count", 1, R"({"a":[1,2],"b":[[3,4],[5]],"c":"k"})",
       R"({"a":[1],"b":[[3]],"c":"k"})"},
      {"keys after a dropped object", 1, R"({"l":[{"k":1},{"k":2}],"m":{"k":3}})",
       R"({"l":[{"k":1}],"m":{"k":3}})"},
      {"unbounded", 0, R"([1,2,3])", R"([1,2,3])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::ParseOptions options;
    options.maxArrayItems = c.bound;
    auto v = Json::parse(c.text, options);
    ASSERT_TRUE(v);
    EXPECT_EQ(Json::write(*v), c.kept);
  }
}

// A list whose newest entries come last keeps its end: the items before it go as the list is
// read (a list many times its bound passes through the trimming more than once).
TEST(JsonTest, ArraysCanBeBoundedToTheirLastItems) {
  std::string many = "[";
  for (int i = 0; i < 10; ++i)
    many += (i ? "," : "") + std::to_string(i);
  many += "]";
  struct Case {
    const char* name;
    size_t bound;
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"scalars before the end", 2, R"({"a":[1,"two",3.5,null,true]})", R"({"a":[null,true]})"},
      {"many times the bound", 3, many, "[7,8,9]"},
      {"containers, each list its own end", 1, R"([{"x":[1,2]},{"y":{"z":[3,4]}}])",
       R"([{"y":{"z":[4]}}])"},
      {"a shorter list whole", 3, R"({"a":[1,2]})", R"({"a":[1,2]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::ParseOptions options;
    options.maxArrayItems = c.bound;
    options.keptItems = Json::KeptItems::Last;
    auto v = Json::parse(c.text, options);
    ASSERT_TRUE(v);
    EXPECT_EQ(Json::write(*v), c.kept);
  }
}

// What is dropped is still read: a broken or too deep text after the bound is no JSON.
TEST(JsonTest, ItemsBeyondTheArrayBoundMustStillBeJsonWithinTheDepth) {
  Json::ParseOptions options;
  options.maxArrayItems = 1;
  options.maxDepth = 3;
  EXPECT_TRUE(Json::parse("[1,[[2]]]", options));
  std::string error;
  EXPECT_FALSE(Json::parse("[1,[[[2]]]]", options, &error));
  EXPECT_NE(error.find("nested deeper than 3"), std::string::npos) << error;
  EXPECT_FALSE(Json::parse("[1,{\"a\":}]", options));
  EXPECT_FALSE(Json::parse("[1,2", options));
}

// What the value read holds is bounded apart from the text's length and its lists' lengths: a
// text whose values would hold more than maxValueBytes once read (lists of lists, each within
// its bound; an object of many keys) is refused as soon as they would, long before its end, in
// words that say it is too large. Only what is kept counts: items dropped past a list's bound,
// items let go from a list kept from its end, a value replaced by its key given again, the part
// of a text past what a string keeps.
TEST(JsonTest, WhatTheValueReadHoldsIsBounded) {
  constexpr size_t kBound = size_t{1} << 20;
  // A text made piece by piece as it is read, its pieces counted.
  struct Made {
    std::string head;
    std::function<std::string(size_t)> item;  // the i-th item, its separator before it
    std::string tail;
    size_t items = 0;
    size_t asked = 0;
  };
  auto parseMade = [](Made& made, const Json::ParseOptions& options, std::string* error) {
    size_t next = 0;
    return Json::parse(
        [&](std::string& piece) {
          ++made.asked;
          if (next > made.items + 1)
            return false;
          if (next == 0)
            piece = made.head;
          else if (next <= made.items)
            piece = made.item(next - 1);
          else
            piece = made.tail;
          ++next;
          return true;
        },
        options, error);
  };
  std::string zeros = "[0";
  for (int i = 1; i < 1000; ++i)
    zeros += ",0";
  zeros += "]";
  // Lists of items each the same.
  auto same = [](std::string item) { return [item](size_t i) { return (i ? "," : "") + item; }; };
  // A thousand keys an item, counting up or down.
  auto keys = [](bool down) {
    return [down](size_t i) {
      std::string text;
      for (size_t k = 0; k < 1000; ++k) {
        const size_t key = down ? 10000000 - (i * 1000 + k) : i * 1000 + k;
        text += (i || k ? ",\"k" : "\"k") + std::to_string(key) + "\":0";
      }
      return text;
    };
  };
  const std::string longText(2000, 'x');
  struct Case {
    const char* name;
    Made made;
    Json::ParseOptions options;
    bool refused;
  };
  Json::ParseOptions bounded{.maxArrayItems = 1000, .maxValueBytes = kBound};
  Json::ParseOptions keptLast = bounded;
  keptLast.maxArrayItems = 10;
  keptLast.keptItems = Json::KeptItems::Last;
  Json::ParseOptions firstTen = bounded;
  firstTen.maxArrayItems = 10;
  Json::ParseOptions cutTexts = bounded;
  cutTexts.maxStringCodePoints = 10;
  Case cases[] = {
      {"lists of a thousand zeros", {"[", same(zeros), "]", 1000}, bounded, true},
      {"keys by the thousand", {"{", keys(false), "}", 1000}, bounded, true},
      {"keys in reverse order", {"{", keys(true), "}", 1000}, bounded, true},
      {"long texts", {"[", same("\"" + longText + "\""), "]", 4000}, bounded, true},
      {"a few such lists", {"[", same(zeros), "]", 10}, bounded, false},
      {"past the list's bound", {"[", same(zeros), "]", 1000}, firstTen, false},
      {"kept from the end", {"[", same(zeros), "]", 1000}, keptLast, false},
      {"one key given again", {"{", same("\"k\":\"" + longText + "\""), "}", 1000}, bounded, false},
      {"texts cut to what is kept",
       {"[", same("\"" + longText + "\""), "]", 1000},
       cutTexts,
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<Value> read = parseMade(c.made, c.options, &error);
    if (!c.refused) {
      EXPECT_TRUE(read) << error;
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(error, "too large: values of more than 1048576 bytes once read");
    EXPECT_TRUE(Json::refusedAsTooLarge(error));
    // Refused at the bound, not at the end.
    EXPECT_LT(c.made.asked, c.made.items / 2);
  }
  // The whole text read at once is refused the same.
  std::string error;
  EXPECT_FALSE(Json::parse("[" + zeros + std::string(",") + zeros + "]",
                           Json::ParseOptions{.maxValueBytes = 10000}, &error));
  EXPECT_EQ(error, "too large: values of more than 10000 bytes once read");
  // A text refused for what it says is not too large.
  EXPECT_FALSE(Json::parse("[1,]", bounded, &error));
  EXPECT_FALSE(Json::refusedAsTooLarge(error)) << error;
}

// Texts of the shapes below, `count` of their items: an object of keys `width` characters long
// ("k" and digits), or a list of lists of zeros, or a list of texts `width` letters long.
std::string keysText(size_t count, size_t width) {
  std::string text = "{";
  for (size_t i = 0; i < count; ++i) {
    std::string key = std::to_string(i);
    key.insert(0, width - 1 - key.size(), '0');
    text += (i ? ",\"k" : "\"k") + key + "\":0";
  }
  return text + "}";
}

std::string listsText(size_t count, size_t zeros) {
  std::string list = "[0";
  for (size_t i = 1; i < zeros; ++i)
    list += ",0";
  list += "]";
  std::string text = "[";
  for (size_t i = 0; i < count; ++i)
    text += (i ? "," : "") + list;
  return text + "]";
}

std::string textsText(size_t count, size_t width) {
  std::string text = "[";
  for (size_t i = 0; i < count; ++i)
    text += (i ? ",\"" : "\"") + std::string(width, 'a' + static_cast<char>(i % 26)) + "\"";
  return text + "]";
}

// What the value read holds counts what the allocator gives it: an object's member is a block of
// 128 bytes (a tree node with its key and value), a key past 15 characters another block, and a
// list a block of its capacity while it grows by doubling (room for 1,024 items once it takes its
// 513th). Counted at less, a text within the bound held more than the bound.
TEST(JsonTest, WhatTheValueReadHoldsIsCountedAtWhatItsBlocksTake) {
  const Json::ParseOptions bound{.maxValueBytes = 1000000};
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  const Case cases[] = {
      // 998,400 bytes of members.
      {"7,800 keys of 6 characters", keysText(7800, 6), false},
      // 1,011,200 bytes.
      {"7,900 keys of 6 characters", keysText(7900, 6), true},
      // 176 bytes a member: 985,600.
      {"5,600 keys of 16 characters", keysText(5600, 16), false},
      // 1,003,200 bytes.
      {"5,700 keys of 16 characters", keysText(5700, 16), true},
      // 28,688 bytes a list: 975,392.
      {"34 lists of 512 zeros", listsText(34, 512), false},
      // 33 lists of 28,736 bytes, and the last with room for 1,024 zeros: 1,009,304.
      {"34 lists of 513 zeros", listsText(34, 513), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<Value> read = Json::parse(c.text, bound, &error);
    EXPECT_EQ(!read, c.refused) << error;
    if (c.refused) {
      EXPECT_EQ(error, "too large: values of more than 1000000 bytes once read");
    }
  }
}

size_t allocatedBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// However a text is made, the value taken under a bound holds no more than the bound, as the
// allocator tells what it has given: of each shape, the most items the bound takes, measured.
TEST(JsonTest, AValueTakenUnderABoundHoldsNoMoreThanTheBound) {
  constexpr size_t kBound = 1000000;
  const Json::ParseOptions bound{.maxValueBytes = kBound};
  struct Shape {
    const char* name;
    std::function<std::string(size_t)> make;
  };
  const Shape shapes[] = {
      {"keys of 6 characters", [](size_t n) { return keysText(n, 6); }},
      {"keys of 20 characters", [](size_t n) { return keysText(n, 20); }},
      {"lists of 513 zeros", [](size_t n) { return listsText(n, 513); }},
      {"lists of 3 zeros", [](size_t n) { return listsText(n, 3); }},
      {"texts of 16 letters", [](size_t n) { return textsText(n, 16); }},
      {"texts of 40 letters", [](size_t n) { return textsText(n, 40); }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    // The most items taken, between one taken and one refused.
    size_t taken = 1;
    size_t refused = 2;
    while (Json::parse(shape.make(refused), bound)) {
      taken = refused;
      refused *= 2;
    }
    while (refused - taken > 1) {
      const size_t middle = taken + (refused - taken) / 2;
      (Json::parse(shape.make(middle), bound) ? taken : refused) = middle;
    }
    const std::string text = shape.make(taken);
    const size_t before = allocatedBytes();
    std::optional<Value> read = Json::parse(text, bound);
    const size_t held = allocatedBytes() - before;
    ASSERT_TRUE(read);
    // An allocator that tells nothing (a sanitizer's) leaves nothing to compare.
    if (held == 0)
      GTEST_SKIP() << "the allocator does not tell what it has given";
    EXPECT_LE(held, kBound) << taken << " items";
  }
}

TEST(JsonTest, ATextReadInPiecesGivesWhatTheWholeTextGives) {
  // Pieces of every size cut characters, escapes, numbers and bad bytes at every place.
  const std::string texts[] = {
      "{\"code\":0,\"data\":{\"list\":[1,2,3,4,5],\"name\":\"\xe8\xaf\x9d\xe9\xa2\x98\"}}",
      "[\"\xf0\x9f\x8e\x81 \\u00e9\\ud83c\\udf81\",-12.5e3,18446744073709551615,true,null]",
      "[\"ab\xff\xfe"
      "cd\",\"a\xe7\x9b"
      "b\",\"c\xed\xa0\x80\",\"\xc3\"]",
      "{\"na\xffme\":\"t\xc0\",\"tail\":\"\xe7\x9b\"}",
      "[[1,2,3],[4,5,6],[7,[8,[9]]]]",
      // Escaped surrogates without their other half, in values and keys, cut at every place.
      "[\"\\ud83d\\ud83d\\ude00x\\udc00\",{\"\\ud800\":\"\\\\ud800\\ud83d\"}]",
      "[1,2,3] x",
      "[1,\xff]",
      "{\"a\":",
      "",
  };
  Json::ParseOptions bounded;
  bounded.maxArrayItems = 2;
  Json::ParseOptions boundedLast = bounded;
  boundedLast.keptItems = Json::KeptItems::Last;
  // Strings cut after one code point and little held: the text passes through a screen.
  Json::ParseOptions screened;
  screened.maxStringCodePoints = 1;
  screened.maxHeldBytes = 64;
  for (const Json::ParseOptions& options : {Json::ParseOptions{}, bounded, boundedLast, screened}) {
    for (const std::string& text : texts) {
      std::string wholeError;
      const std::optional<Value> whole = Json::parse(text, options, &wholeError);
      for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{4096}}) {
        std::string error;
        const std::optional<Value> read = parseInPieces(text, size, options, &error);
        EXPECT_EQ(read, whole) << text << " in pieces of " << size;
        EXPECT_EQ(error, wholeError) << text << " in pieces of " << size;
      }
    }
  }
}

TEST(JsonTest, TopLevelMustBeAContainerUnlessFragmentsAreAllowed) {
  const char* fragments[] = {"12", "-3.5", "\"ok\"", "true", "null"};
  for (const char* text : fragments) {
    std::string error;
    EXPECT_FALSE(Json::parse(text, &error)) << text;
    EXPECT_NE(error.find("top level"), std::string::npos) << error;
  }
  EXPECT_EQ(Json::parseFragment("12"), Value(12));
  EXPECT_EQ(Json::parseFragment(" \"ok\" "), Value("ok"));
  auto null = Json::parseFragment("null");
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->isNull());
  EXPECT_FALSE(Json::parseFragment("12 13"));
  EXPECT_FALSE(Json::parseFragment(""));
}

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonTest, NestingIsBounded) {
  EXPECT_TRUE(Json::parse(nested(64)));
  std::string error;
  EXPECT_FALSE(Json::parse(nested(65), &error));
  EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;
  // Far deeper input stops at the limit without exhausting the stack.
  EXPECT_FALSE(Json::parse(std::string(1000000, '[')));

  Json::ParseOptions options;
  options.maxDepth = 3;
  EXPECT_TRUE(Json::parse(R"({"a":{"b":[1]}})", options));
  EXPECT_FALSE(Json::parse(R"({"a":{"b":[[1]]}})", options));
}

TEST(JsonTest, ConvertsToAndFromNlohmann) {
  const nlohmann::json j = nlohmann::json::parse(R"({"a":[1,-2,2.5,"x",false,null]})");
  const Value v = Json::fromJson(j);
  EXPECT_EQ((*v.find("a"))[size_t{2}].type(), Value::Type::Double);
  EXPECT_EQ(Json::toJson(v), j);
}

}  // namespace
