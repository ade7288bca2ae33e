#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Json.h"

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
      "{'a':1}",  "[1] x",      "[1][2]", "[1,\xff]", "[\"\\ud800\"]",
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
      "[1,2,3] x",
      "[1,\xff]",
      "{\"a\":",
      "",
  };
  Json::ParseOptions bounded;
  bounded.maxArrayItems = 2;
  Json::ParseOptions boundedLast = bounded;
  boundedLast.keptItems = Json::KeptItems::Last;
  for (const Json::ParseOptions& options : {Json::ParseOptions{}, bounded, boundedLast}) {
    for (const std::string& text : texts) {
      std::string wholeError;
      const std::optional<Value> whole = Json::parse(text, options, &wholeError);
      for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{4096}}) {
        size_t at = 0;
        Json::NextPiece next = [&](std::string& piece) {
          if (at >= text.size())
            return false;
          piece = text.substr(at, size);
          at += size;
          return true;
        };
        std::string error;
        const std::optional<Value> read = Json::parse(next, options, &error);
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
