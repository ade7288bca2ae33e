/*
 * Tests ZunoBaseModel's field mapping through two small models. Medal maps one field under its own
 * name and one under another key. Sample declares a field of each kind the test uses, plus a
 * custom key with its own reader and writer. fromValue builds a model from a JSON value and
 * reports failures through an error out-parameter. The tests cover loose conversion between texts
 * and numbers, cutting long texts, nulls and missing keys, wrong kinds, writing back, and the
 * cached-time check against a manual clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "model/ZunoBaseModel.h"
#include "model/ZunoNullModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "support/TestSupport.h"

namespace {

class Medal : public ZunoBaseModel {
 public:
  std::string medal_name;
  int64_t level = 0;
  // ZUNO_FIELD maps medal_name under its own name; level is read and written under the key
  // medal_level instead.
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, medal_name);
    f.field("medal_level", level);
  }
};

class Sample : public ZunoBaseModel {
 public:
  std::string text;
  std::optional<std::string> maybe;
  int32_t small = 0;
  int64_t big = 0;
  uint64_t count = 0;
  double ratio = 0;
  float factor = 0;
  bool flag = false;
  base::Value meta;
  SKVObject wrapped;
  std::vector<std::string> tags;
  std::vector<int64_t> ids;
  std::shared_ptr<Medal> medal;
  std::vector<std::shared_ptr<Medal>> medals;
  std::string upper;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, text);
    ZUNO_FIELD(f, maybe);
    ZUNO_FIELD(f, small);
    ZUNO_FIELD(f, big);
    ZUNO_FIELD(f, count);
    ZUNO_FIELD(f, ratio);
    ZUNO_FIELD(f, factor);
    ZUNO_FIELD(f, flag);
    ZUNO_FIELD(f, meta);
    ZUNO_FIELD(f, wrapped);
    ZUNO_FIELD(f, tags);
    ZUNO_FIELD(f, ids);
    ZUNO_FIELD(f, medal);
    ZUNO_FIELD(f, medals);
    // The reader returns false for a value that is not text, which fails the whole mapping under
    // "shout". The writer gives back upper, so "hi" reads in as "hi!".
    f.custom(
        "shout",
        [this](const base::Value& v) {
          if (!v.isString())
            return false;
          upper = v.string() + "!";
          return true;
        },
        [this] { return base::Value(upper); });
  }
};

// Records a failure when the text is not JSON and falls back to a null value.
base::Value json(const char* text) {
  auto v = base::Json::parse(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(base::Value());
}

TEST(ZunoBaseModelTest, MapsEveryFieldKind) {
  ZunoErrorPtr error;
  // Values arrive in loose forms: a number for a text, texts for numbers and a bool, and lists of
  // mixed kinds. The unknown key is ignored.
  auto s = ZunoBaseModel::fromValue<Sample>(json(R"({
      "text": 12, "maybe": "", "small": "7", "big": 9007199254740993, "count": 3,
      "ratio": "0.5", "factor": 1.25, "flag": "true", "meta": {"x": [1]}, "wrapped": [1, 2],
      "tags": ["a", 2], "ids": [1, "2"], "medal": {"medal_name": "m", "medal_level": 3},
      "medals": [{"medal_level": 1}, {"medal_level": 2}], "shout": "hi", "unknown": 1})"),
                                            &error);
  ASSERT_TRUE(s) << (error ? error->localizedDescription() : "");
  EXPECT_EQ(s->text, "12");
  EXPECT_EQ(s->maybe, "");
  EXPECT_EQ(s->small, 7);
  // This value is above 2^53, where doubles stop holding every integer, so an exact match shows
  // that big was read as an integer.
  EXPECT_EQ(s->big, 9007199254740993);
  EXPECT_EQ(s->count, 3u);
  EXPECT_EQ(s->ratio, 0.5);
  EXPECT_EQ(s->factor, 1.25f);
  EXPECT_TRUE(s->flag);
  EXPECT_EQ(s->meta["x"][size_t{0}].intValue(), 1);
  EXPECT_EQ(s->wrapped.count(), 2u);
  EXPECT_EQ(s->tags, (std::vector<std::string>{"a", "2"}));
  EXPECT_EQ(s->ids, (std::vector<int64_t>{1, 2}));
  ASSERT_TRUE(s->medal);
  EXPECT_EQ(s->medal->medal_name, "m");
  EXPECT_EQ(s->medal->level, 3);
  ASSERT_EQ(s->medals.size(), 2u);
  EXPECT_EQ(s->medals[1]->level, 2);
  EXPECT_EQ(s->upper, "hi!");
  // className gives the qualified type name, with the anonymous namespace included.
  EXPECT_EQ(s->className(), "(anonymous namespace)::Sample");
}

// A reply within every size limit may still hold texts far longer than any screen shows: each
// text field keeps its start, as many code points as a label could lay out and a little more.
TEST(ZunoBaseModelTest, TextsKeepNoMoreThanAScreenCanShow) {
  using testsupport::repeated;
  // kKept is the number of code points each text field keeps.
  constexpr size_t kKept = ZunoModelFields::kMaxTextCodePoints;
  struct Case {
    const char* name;
    std::string head;   // the text's first characters
    std::string piece;  // then this, `times` times
    size_t times;
    std::string kept;
  };
  // The cut is counted in code points, not bytes or graphemes. 300000 copies of one letter keep
  // kKept of them. 50000 two-code-point pieces keep kKept/2 pieces. A letter with marks keeps the
  // letter and kKept-1 marks. A text exactly kKept long stays whole.
  const Case cases[] = {
      {"300,000 letters", "", "测", 300000, repeated("测", kKept)},
      // A ZWJ chain is one grapheme of any length: it is cut all the same.
      {"a ZWJ chain of 100,000", "", "\U0001F468\u200D", 50000,
       repeated("\U0001F468\u200D", kKept / 2)},
      {"a letter with 300,000 combining marks", "a", "\u0301", 300000,
       "a" + repeated("\u0301", kKept - 1)},
      {"a text of the bound itself", "", "x", kKept, repeated("x", kKept)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.head + repeated(c.piece, c.times);
    base::Value::Array tags{base::Value(text)};
    // The same text goes into a plain field, an optional, a list element and a nested model's
    // field, so the cut is checked on each of those paths.
    base::Value reply(base::Value::Dictionary{
        {"text", base::Value(text)},
        {"maybe", base::Value(text)},
        {"tags", base::Value(std::move(tags))},
        {"medal", base::Value(base::Value::Dictionary{{"medal_name", base::Value(text)}})}});
    ZunoErrorPtr error;
    auto s = ZunoBaseModel::fromValue<Sample>(reply, &error);
    ASSERT_TRUE(s) << (error ? error->localizedDescription() : "");
    EXPECT_EQ(s->text, c.kept);
    EXPECT_EQ(s->maybe, c.kept);
    ASSERT_EQ(s->tags.size(), 1u);
    EXPECT_EQ(s->tags[0], c.kept);
    ASSERT_TRUE(s->medal);
    EXPECT_EQ(s->medal->medal_name, c.kept);
  }
}

TEST(ZunoBaseModelTest, NullAndMissingKeepTheFieldsValue) {
  Sample s;
  s.big = 5;
  s.maybe = "before";
  // mapFromValue fills an existing model: a null entry leaves its field as it was, so big stays 5,
  // maybe stays "before" and small stays 0.
  ASSERT_TRUE(s.mapFromValue(json(R"({"big": null, "maybe": null, "small": null})")));
  EXPECT_EQ(s.big, 5);
  EXPECT_EQ(s.maybe, "before");
  EXPECT_EQ(s.small, 0);
}

TEST(ZunoBaseModelTest, ValuesOfTheWrongKindFailTheMapping) {
  struct Case {
    const char* json;
    const char* key;
  };
  // Each case gives a field a value of a kind it cannot take, and the error message must name the
  // key. In the last case a bad level inside medal fails under the outer key medal.
  const Case cases[] = {{R"({"text": {"a": 1}})", "text"},
                        {R"({"big": [1]})", "big"},
                        {R"({"flag": {}})", "flag"},
                        {R"({"medal": "m"})", "medal"},
                        {R"({"medals": [1]})", "medals"},
                        {R"({"tags": "a"})", "tags"},
                        {R"({"ids": [{}]})", "ids"},
                        {R"({"shout": 1})", "shout"},
                        {R"({"medal": {"medal_level": []}})", "medal"}};
  for (const Case& c : cases) {
    ZunoErrorPtr error;
    EXPECT_FALSE(ZunoBaseModel::fromValue<Sample>(json(c.json), &error)) << c.json;
    ASSERT_TRUE(error) << c.json;
    EXPECT_EQ(error->domain(), ZunoOrmErrorDomain);
    EXPECT_EQ(error->code(), ZunoBaseModel::kErrorFieldKind);
    EXPECT_NE(error->localizedDescription().find(c.key), std::string::npos) << c.json;
  }
  ZunoErrorPtr error;
  // A top-level array is not an object and fails with its own error code.
  EXPECT_FALSE(ZunoBaseModel::fromValue<Sample>(json("[1]"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ZunoBaseModel::kErrorNotAnObject);
}

TEST(ZunoBaseModelTest, WritesBackTheSameKeys) {
  Medal m;
  m.medal_name = "n";
  m.level = 4;
  // The output puts medal_level before medal_name, not in the order describeFields declares them,
  // and a model read back from it keeps level.
  EXPECT_EQ(base::Json::write(m.toValue()), R"({"medal_level":4,"medal_name":"n"})");
  auto again = ZunoBaseModel::fromValue<Medal>(m.toValue());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->level, 4);
  // A model with no fields writes an empty object.
  EXPECT_EQ(base::Json::write(ZunoNullModel().toValue()), "{}");
}

TEST(ZunoBaseModelTest, NullModelTakesAnyObject) {
  // A model with no fields accepts any keys and values.
  EXPECT_TRUE(ZunoBaseModel::fromValue<ZunoNullModel>(json(R"({"a":1,"b":[null]})")));
}

TEST(ZunoBaseModelTest, CachedInSecond) {
  // With now fixed at 1767225600, a cache time 60 seconds old is still within 60 seconds and one
  // 61 seconds old is not, so the bound is inclusive.
  base::ScopedManualClock clock(1767225600);
  ZunoNullModel m;
  m.setCachedTime(1767225600 - 60);
  EXPECT_TRUE(m.cachedInSecond(60));
  m.setCachedTime(1767225600 - 61);
  EXPECT_FALSE(m.cachedInSecond(60));
  // A model never cached has time 0, so its age is the whole clock reading: a window of 1767225599
  // seconds falls one short, while 1767225600 covers it.
  ZunoNullModel never;
  EXPECT_EQ(never.cachedTime(), 0);
  EXPECT_FALSE(never.cachedInSecond(1767225599));
  EXPECT_TRUE(never.cachedInSecond(1767225600));
}

}  // namespace
