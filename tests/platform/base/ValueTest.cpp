/*
 * Tests the conversions of the base Value type: numbers from text by longest prefix with
 * saturation, booleans from text, the printed text of each kind, numeric equality across kinds,
 * and how containers and wrong-kind accessors answer. Each conversion test checks a table of
 * inputs in a loop and prints the input on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/base/Value.h"

namespace {

using base::Value;

struct IntCase {
  const char* text;
  int64_t expected;
};

TEST(ValueTest, IntegerOfTextFollowsThePlatformRules) {
  // After leading whitespace and an optional sign, decimal digits are read up to the first
  // non-digit, so "3.9" gives 3 and "1e5" gives 1. No digits gives 0, hex is not read, and values
  // past the int64 range saturate.
  const IntCase cases[] = {
      {"42", 42},
      {"  -17xyz", -17},
      {"\t\n 12", 12},
      {"+5", 5},
      {"007", 7},
      {"3.9", 3},
      {"1e5", 1},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"0x1A", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999999", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999999", INT64_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.text).intValue(), c.expected) << '"' << c.text << '"';
  }
}

struct BoolCase {
  const char* text;
  bool expected;
};

TEST(ValueTest, BoolOfTextFollowsThePlatformRules) {
  // Text is true when it begins with Y or T in either case, or when its integer prefix is nonzero,
  // as in "  +9". "0.5" has integer prefix 0, so it is false.
  const BoolCase cases[] = {
      {"YES", true}, {"yes", true}, {"Y", true},    {"true", true}, {"T", true},   {"1", true},
      {"007", true}, {"-1", true},  {"  +9", true}, {"NO", false},  {"no", false}, {"false", false},
      {"0", false},  {"00", false}, {"0.5", false}, {"", false},    {"  ", false}, {"abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.text).boolValue(), c.expected) << '"' << c.text << '"';
  }
}

struct DoubleCase {
  const char* text;
  double expected;
};

TEST(ValueTest, DoubleOfTextReadsTheLongestNumberPrefix) {
  // inf, nan and hex are not read, and "1e" stops before the bare exponent. Underflow such as
  // 1e-400 gives 0, while overflow gives HUGE_VAL, as checked below.
  const DoubleCase cases[] = {
      {"3.5", 3.5}, {" -2.5e3x", -2500}, {".5", 0.5}, {"+7", 7},     {"5.", 5},
      {"1e", 1},    {"e5", 0},           {"--1", 0},  {"inf", 0},    {"nan", 0},
      {"0x10", 0},  {"1e-400", 0},       {"", 0},     {"12abc", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.text).doubleValue(), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(Value("1e400").doubleValue(), HUGE_VAL);
  EXPECT_EQ(Value("-1e400").doubleValue(), -HUGE_VAL);
}

struct TextCase {
  Value value;
  const char* expected;
};

TEST(ValueTest, TextOfAValueIsWhatFormatAtPrints) {
  // Integral doubles print without a fraction, and exponent form starts at 1e16 and below 1e-4.
  // Integers print in full and booleans as 1 or 0. Null and containers give empty text, and dates
  // print in UTC.
  const TextCase cases[] = {
      {Value(2.0), "2"},
      {Value(-3.0), "-3"},
      {Value(0.5), "0.5"},
      {Value(0.1), "0.1"},
      {Value(-3.25), "-3.25"},
      {Value(123456.789), "123456.789"},
      {Value(1.0 / 3), "0.3333333333333333"},
      {Value(1e15), "1000000000000000"},
      {Value(1e16), "1e+16"},
      {Value(1.5e300), "1.5e+300"},
      {Value(0.0001), "0.0001"},
      {Value(0.00001), "1e-05"},
      {Value(-0.0), "-0"},
      {Value(static_cast<double>(0.55f)), "0.550000011920929"},
      {Value(true), "1"},
      {Value(false), "0"},
      {Value(-12), "-12"},
      {Value(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Value("text"), "text"},
      {Value(), ""},
      {Value::array({1}), ""},
      {Value(Value::Date{0}), "1970-01-01 00:00:00 +0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.stringValue(), c.expected);
  }
  EXPECT_EQ(Value(std::nan("")).stringValue(), "nan");
  EXPECT_EQ(Value(-HUGE_VAL).stringValue(), "-inf");
}

TEST(ValueTest, NumbersConvertWithSaturation) {
  // Doubles truncate toward zero and saturate at the int64 limits; NaN gives 0.
  EXPECT_EQ(Value(3.9).intValue(), 3);
  EXPECT_EQ(Value(-3.9).intValue(), -3);
  EXPECT_EQ(Value(1e30).intValue(), INT64_MAX);
  EXPECT_EQ(Value(-1e30).intValue(), INT64_MIN);
  EXPECT_EQ(Value(std::nan("")).intValue(), 0);
  // The unsigned maximum saturates to INT64_MAX when read as signed, but stays exact through
  // unsignedValue.
  EXPECT_EQ(Value(std::numeric_limits<uint64_t>::max()).intValue(), INT64_MAX);
  EXPECT_EQ(Value(std::numeric_limits<uint64_t>::max()).unsignedValue(),
            std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(Value(true).intValue(), 1);
  EXPECT_TRUE(Value(0.5).boolValue());
  EXPECT_FALSE(Value(0.0).boolValue());
  EXPECT_FLOAT_EQ(Value("0.25").floatValue(), 0.25f);
  // Non-numbers answer zero values.
  EXPECT_EQ(Value::array({5}).intValue(), 0);
  EXPECT_FALSE(Value::dictionary({{"a", 1}}).boolValue());
}

TEST(ValueTest, UnsignedKeepsItsOwnKindOnlyAboveTheSignedRange) {
  // An unsigned value that fits int64 is stored as Integer; only 2^63 and above keep the Unsigned
  // kind.
  EXPECT_EQ(Value(uint64_t{5}).type(), Value::Type::Integer);
  EXPECT_EQ(Value(uint64_t{1} << 63).type(), Value::Type::Unsigned);
  EXPECT_EQ(Value(5u).type(), Value::Type::Integer);
}

TEST(ValueTest, NumbersCompareByValueAcrossKinds) {
  // Numbers of any kind compare by value, but text never equals a number and null never equals 0.
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_EQ(Value(true), Value(1));
  EXPECT_NE(Value(1), Value(1.5));
  EXPECT_NE(Value(std::numeric_limits<uint64_t>::max()), Value(-1));
  EXPECT_NE(Value("1"), Value(1));
  EXPECT_EQ(Value::array({1, "a"}), Value::array({1.0, "a"}));
  EXPECT_NE(Value(), Value(0));
}

TEST(ValueTest, ContainersAnswerNullForMissingEntries) {
  Value v;
  EXPECT_TRUE(v["missing"].isNull());
  EXPECT_TRUE(v[size_t{3}].isNull());
  // set on a null value makes it a dictionary.
  v.set("a", 1).push("x");  // set answers the stored value, turned into an array by push
  EXPECT_TRUE(v.isDictionary());
  EXPECT_EQ(v["a"], Value::array({"x"}));
  EXPECT_TRUE(v.contains("a"));
  EXPECT_TRUE(v.remove("a"));
  EXPECT_FALSE(v.remove("a"));
  EXPECT_TRUE(v.empty());

  Value list = Value::array({1, 2});
  EXPECT_EQ(list[size_t{1}], Value(2));
  EXPECT_TRUE(list[size_t{2}].isNull());
  // Key access on an array answers null rather than converting the array.
  EXPECT_TRUE(list["key"].isNull());
  EXPECT_FALSE(list.remove("key"));
  EXPECT_TRUE(list.isArray());

  EXPECT_EQ(Value(Value::Bytes{1, 2, 3}).size(), 3u);
  // size counts the bytes of data; text answers 0.
  EXPECT_EQ(Value("abc").size(), 0u);
}

TEST(ValueTest, NullCharPointerMakesANullValue) {
  const char* none = nullptr;
  EXPECT_TRUE(Value(none).isNull());
}

TEST(ValueTest, WrongKindAccessAnswersEmptyValues) {
  const Value number(5);
  // Each accessor of the wrong kind answers its empty value.
  EXPECT_EQ(number.string(), "");
  EXPECT_TRUE(number.bytes().empty());
  EXPECT_TRUE(number.arrayItems().empty());
  EXPECT_TRUE(number.dictionaryItems().empty());
  EXPECT_EQ(number.date().secondsSince1970, 0);
}

}  // namespace
