/*
 * Checks how the SKVObject wrapper reads parsed JSON. It covers which inputs give a nil wrapper,
 * how subscripts behave on arrays, dictionaries and plain values, and what each typed getter
 * returns for texts, numbers and containers. It also checks how values print and how enumeration
 * stops. Missing keys, wrong kinds and out-of-range indices all give nil rather than failing, so
 * chains of subscripts need no checks. The last test shows that a child taken from a wrapper still
 * reads its data after the root wrapper is gone.
 */
#include <gtest/gtest.h>

#include "model/SKVDefaultValue.h"
#include "model/SKVObject.h"
#include "platform/base/Json.h"
#include "tests/support/TestSupport.h"

namespace {

// Records a failure, naming the text, when the JSON gives no wrapper, but still returns the result
// so the test can go on.
SKVObject parse(const char* json) {
  SKVObject o = SKVObject::ofJSON(json);
  EXPECT_FALSE(o.isNil()) << json;
  return o;
}

TEST(SKVObjectTest, NullGivesNoWrapper) {
  EXPECT_TRUE(SKVObject::of(base::Value()).isNil());
  EXPECT_TRUE(SKVObject::ofJSON("null").isNil());
  // Malformed, empty and bare scalar texts all give nil; an object or an array gives a wrapper, as
  // parse below shows.
  EXPECT_TRUE(SKVObject::ofJSON("{oops").isNil());
  EXPECT_TRUE(SKVObject::ofJSON("").isNil());
  EXPECT_TRUE(SKVObject::ofJSON("12").isNil());  // a bare value is not a reply
  SKVObject o = parse(R"({"a":null,"b":1})");
  EXPECT_TRUE(o["a"].isNil());
  // Nil carries through any chain of key and index lookups, however deep.
  EXPECT_TRUE(o["missing"]["deeper"][3].isNil());
  // Reading "code" of a reply without one gives 0.
  EXPECT_EQ(o["code"].integerValue(), 0);
  // A missing value also reads as an empty string.
  EXPECT_EQ(o["code"].stringValue(), "");
  EXPECT_EQ(SKVObject().description(), "null");
}

// A text kept by the app is read as a reply of the site is: one that gives a key twice, or
// holds more than a reply may, once read or at once, is none.
TEST(SKVObjectTest, TextThatCannotBeBelievedGivesNoWrapper) {
  // The opening {"a":" is 6 bytes and the closing "} is 2, so this text is kMaxJSONHeldBytes + 8
  // bytes, past the limit.
  const std::string longText = R"({"a":")" + std::string(SKVObject::kMaxJSONHeldBytes, 'x') + "\"}";
  // The cases are a key repeated in the top object, a key repeated in an object inside an array,
  // the text from jsonOfKeys(80000) and the over-long text.
  for (const std::string& text :
       {std::string(R"({"code":0,"code":-1})"), std::string(R"([{"a":1,"b":2,"a":3}])"),
        testsupport::jsonOfKeys(80000), longText}) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_TRUE(SKVObject::ofJSON(text).isNil());
  }
  // The same key at different depths is not a duplicate.
  EXPECT_EQ(parse(R"({"a":1,"b":{"a":2}})")["b"]["a"].intValue(), 2);  // one key a level
}

TEST(SKVObjectTest, Subscripts) {
  SKVObject array = parse(R"(["x",{"k":2},null])");
  EXPECT_EQ(array["1"]["k"].intValue(), 2);  // a text key on an array is an index
  EXPECT_EQ(array[size_t{0}].stringValue(), "x");
  // A text key that parses as a negative number does not count back from the end.
  EXPECT_TRUE(array["-1"].isNil());  // negative: out of range
  EXPECT_TRUE(array[size_t{2}].isNil());
  // Index 2 holds null and index 3 is past the end; both read as nil.
  EXPECT_TRUE(array[size_t{3}].isNil());
  EXPECT_EQ(array.objectAtIndex(1).count(), 1u);

  SKVObject dict = parse(R"({"3":"three","k":[1,2]})");
  EXPECT_EQ(dict[size_t{3}].stringValue(), "three");  // an index on a dictionary is a key
  EXPECT_EQ(dict.objectForKey("k")[size_t{1}].intValue(), 2);

  // A plain text is neither container: it has no keys, no indices and a count of 0.
  SKVObject text = SKVObject::of(base::Value("s"));
  EXPECT_TRUE(text["k"].isNil());
  EXPECT_TRUE(text[size_t{0}].isNil());
  EXPECT_EQ(text.count(), 0u);
}

TEST(SKVObjectTest, TypedGettersOfTexts) {
  SKVObject t = SKVObject::of(base::Value("42abc"));
  // A text gives its leading number, so "42abc" reads as 42 for the int, integer, long long and
  // double getters.
  EXPECT_EQ(t.intValue(), 42);
  EXPECT_EQ(t.integerValue(), 42);
  EXPECT_EQ(t.longLongValue(), 42);
  EXPECT_EQ(t.doubleValue(), 42.0);
  // Texts do not answer the unsigned and long getters.
  EXPECT_EQ(t.unsignedIntegerValue(), 0u);
  EXPECT_EQ(t.unsignedIntValue(), 0u);
  EXPECT_EQ(t.longValue(), 0);
  EXPECT_EQ(t.unsignedLongLongValue(), 0u);

  struct Case {
    const char* text;
    bool b;
    int32_t i;
    double d;
  };
  // Leading spaces are skipped and intValue drops the fraction, so "  -12.7x" gives -12. "YES" and
  // "true" are true but read as 0 as numbers. "99999999999" stops intValue at INT32_MAX while
  // doubleValue keeps the whole value.
  const Case cases[] = {{"true", true, 0, 0},
                        {"0", false, 0, 0},
                        {"  -12.7x", true, -12, -12.7},
                        {"YES", true, 0, 0},
                        {"no", false, 0, 0},
                        {"007", true, 7, 7},
                        {"", false, 0, 0},
                        {"99999999999", true, INT32_MAX, 99999999999.0}};
  for (const Case& c : cases) {
    SKVObject o = SKVObject::of(base::Value(c.text));
    EXPECT_EQ(o.boolValue(), c.b) << c.text;
    EXPECT_EQ(o.intValue(), c.i) << c.text;
    EXPECT_DOUBLE_EQ(o.doubleValue(), c.d) << c.text;
  }
}

TEST(SKVObjectTest, TypedGettersOfNumbersAndContainers) {
  SKVObject n = parse("[3.9,-2.5,true,4294967297]");
  EXPECT_EQ(n[size_t{0}].intValue(), 3);
  EXPECT_EQ(n[size_t{1}].integerValue(), -2);
  EXPECT_EQ(n[size_t{1}].unsignedIntegerValue(), 0u);  // a negative fraction truncates to 0
  EXPECT_FLOAT_EQ(n[size_t{0}].floatValue(), 3.9f);
  EXPECT_TRUE(n[size_t{2}].boolValue());
  EXPECT_EQ(n[size_t{2}].intValue(), 1);
  EXPECT_EQ(n[size_t{3}].longLongValue(), 4294967297);
  // 4294967297 is 2^32 + 1, so taken modulo 2^32 it leaves 1.
  EXPECT_EQ(n[size_t{3}].intValue(), 1);  // the platform's 32-bit conversion wraps
  EXPECT_EQ(n[size_t{3}].unsignedIntValue(), 1u);

  SKVObject dict = parse(R"({"a":1})");
  // A dictionary answers no scalar getter: it reads as 0, false and 0.0.
  EXPECT_EQ(dict.integerValue(), 0);
  EXPECT_FALSE(dict.boolValue());
  EXPECT_EQ(dict.doubleValue(), 0.0);
  EXPECT_EQ(SKVObject().intValue(), SKVDefaultValue::defaultValue().intValue());
  EXPECT_FALSE(SKVDefaultValue::defaultValue().boolValue());
}

TEST(SKVObjectTest, DescriptionsAndStringValue) {
  EXPECT_EQ(SKVObject::of(base::Value(3.5)).stringValue(), "3.5");
  EXPECT_EQ(SKVObject::of(base::Value(12)).stringValue(), "12");
  // Containers print without quotes, as brackets or braces around comma-separated items; nested
  // nulls print as (null) and true prints as 1.
  EXPECT_EQ(parse(R"(["a",1])").stringValue(), "[a,1]");
  EXPECT_EQ(parse(R"(["a",null,[true]])").description(), "[a,(null),[1]]");
  EXPECT_EQ(parse(R"({"k":"v","n":null,"o":{"x":2}})").description(), "{k:v,n:(null),o:{x:2}}");
  EXPECT_EQ(parse(R"({"k":"v"})").stringValue(), "{k:v}");
}

TEST(SKVObjectTest, ContainersAndEnumeration) {
  SKVObject dict = parse(R"({"a":1,"b":null,"c":"x"})");
  EXPECT_EQ(dict.count(), 3u);
  EXPECT_TRUE(dict.dictionaryValue());
  EXPECT_FALSE(dict.arrayValue());
  std::vector<std::string> seen;
  dict.enumerateKeysAndObjectsUsingBlock([&](const std::string& k, const SKVObject& v, bool&) {
    seen.push_back(k + "=" + (v.isNil() ? "nil" : v.stringValue()));
  });
  // The keys arrive in the order a, b, c, and a null value still reaches the block.
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=nil", "c=x"}));

  SKVObject array = parse("[1,2,3,4]");
  ASSERT_TRUE(array.arrayValue());
  EXPECT_EQ(array.arrayValue()->size(), 4u);
  int64_t sum = 0;
  array.enumerateObjectsUsingBlock([&](const SKVObject& v, size_t index, bool& stop) {
    sum += v.integerValue();
    // Setting stop at index 1 ends the walk, so only 1 and 2 are added, giving 3.
    stop = index == 1;
  });
  EXPECT_EQ(sum, 3);
  // Enumerating the wrong kind does nothing.
  array.enumerateKeysAndObjectsUsingBlock(
      [&](const std::string&, const SKVObject&, bool&) { ADD_FAILURE(); });
}

TEST(SKVObjectTest, ChildrenOutliveTheirParentWrapper) {
  SKVObject child;
  {
    // root is destroyed at the end of this block. child still reads "kept" afterwards, so what a
    // child reads does not depend on the root wrapper living.
    SKVObject root = parse(R"({"data":{"list":["kept"]}})");
    child = root["data"]["list"];
  }
  EXPECT_EQ(child[size_t{0}].stringValue(), "kept");
}

}  // namespace
