// Display comments parsed from the comment's parameter string, their colours, the waiting list,
// the echo tags, and the display settings the overlay loads.
#include <gtest/gtest.h>

#include <cmath>

#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuHelper.h"
#include "danmaku/ZunoDanmakuList.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/Value.h"
#include "tests/danmaku/OverlayTestEnvironment.h"

namespace {

// One row of the parse table. Rows with parses false leave the remaining fields at their defaults,
// since nothing after the parse check reads them.
struct ParamCase {
  const char* what;
  std::string params;
  std::string text;
  ui::UserInterfaceIdiom idiom;
  bool parses;
  int64_t type;
  double time;
  int64_t windowSize;
  uint64_t color;
  bool isColor;
  std::string rnd;
  std::string expectedText;
};

TEST(DanmakuModelTest, ParameterStringsParseByTheTable) {
  const auto phone = ui::UserInterfaceIdiom::Phone;
  const auto pad = ui::UserInterfaceIdiom::Pad;
  // Fields are read as time, mode, server size, colour, a fifth field, rnd and a seventh; fewer
  // than seven give no comment. On a phone the window size is the server size times 0.95, cut to a
  // whole number: 25 gives 23, 18 gives 17 and 1 gives 0. Out-of-range sizes are first bounded to
  // kMinServerFontSize or kMaxServerFontSize.
  const ParamCase cases[] = {
      {"white scrolling on a phone", "0,1,25,16777215,0,abc,0", "hi", phone, true, 1, 0, 23,
       0xffffff, false, "abc", "hi"},
      {"the same on a pad", "0,1,25,16777215,0,abc,0", "hi", pad, true, 1, 0, 21, 0xffffff, false,
       "abc", "hi"},
      {"negative time becomes 0", "-3,5,25,255,0,t,0", "x", phone, true, 5, 0, 23, 255, true, "t",
       "x"},
      {"time in single precision", "1.1,4,18,0,0,t,0", "x", phone, true, 4, double(1.1f), 17, 0,
       true, "t", "x"},
      {"slash n is a line break", "0,1,25,0,0,t,0", "a/nb", phone, true, 1, 0, 23, 0, true, "t",
       "a\nb"},
      {"extra fields are ignored", "0,6,25,65280,1767225600,-1,0,c0ffee,0", "x", phone, true, 6, 0,
       23, 65280, true, "-1", "x"},
      {"unknown mode is kept", "0,7,25,0,0,t,0", "x", phone, true, 7, 0, 23, 0, true, "t", "x"},
      {"a small size keeps its own value", "0,1,10,0,0,t,0", "x", phone, true, 1, 0, 9, 0, true,
       "t", "x"},
      {"a large size keeps its own value", "0,1,100,0,0,t,0", "x", phone, true, 1, 0, 95, 0, true,
       "t", "x"},
      {"a size of 1 is the smallest", "0,1,1,0,0,t,0", "x", phone, true, 1, 0, 0, 0, true, "t",
       "x"},
      {"a huge size is bounded", "0,1,100000,0,0,t,0", "x", phone, true, 1, 0,
       int64_t(ZunoDanmaku::kMaxServerFontSize * 0.95f), 0, true, "t", "x"},
      {"a negative size is bounded", "0,1,-40,0,0,t,0", "x", phone, true, 1, 0,
       int64_t(ZunoDanmaku::kMinServerFontSize * 0.95f), 0, true, "t", "x"},
      {"non-numbers read as 0", "abc,x,y,z,0,t,0", "x", phone, true, 0, 0,
       int64_t(ZunoDanmaku::kMinServerFontSize * 0.95f), 0, true, "t", "x"},
      {"six fields give nothing", "0,1,25,16777215,0,abc", "x", phone, false},
      {"empty string gives nothing", "", "x", phone, false},
  };
  for (const ParamCase& c : cases) {
    OverlayTestEnvironment env({375, 667}, c.idiom);
    auto danmaku = ZunoDanmaku::initWithParamString(c.params, c.text);
    ASSERT_EQ(danmaku != nullptr, c.parses) << c.what;
    if (!danmaku)
      continue;
    EXPECT_EQ(danmaku->type(), c.type) << c.what;
    // Compared exactly because the time is kept in single precision: 1.1 comes back as
    // double(1.1f), and a negative time comes back as 0.
    EXPECT_EQ(danmaku->timeInSeconds(), c.time) << c.what;
    EXPECT_EQ(danmaku->windowSize(), c.windowSize) << c.what;
    EXPECT_EQ(danmaku->textColorValue(), c.color) << c.what;
    // In these rows only 16777215 (0xFFFFFF) is reported as not a colour; 255, 0 and 65280 all
    // are.
    EXPECT_EQ(danmaku->isColor(), c.isColor) << c.what;
    EXPECT_EQ(danmaku->rnd(), c.rnd) << c.what;
    EXPECT_EQ(danmaku->text(), c.expectedText) << c.what;
  }
}

TEST(DanmakuModelTest, RedTakesEveryBitAboveGreenAndTheOutlineFollows) {
  struct {
    uint64_t value;
    int red;
    int green;
    int blue;
  } colours[] = {
      {0xffffff, 255, 255, 255},
      {0x89d5ff, 0x89, 0xd5, 0xff},
      // Past 0xFFFFFF red is more than full, drawn as full; green and blue keep their bytes.
      {0x100ffff, 255, 255, 255},
      {0x1ff0080, 255, 0, 0x80},
      {0x1000000, 255, 0, 0},
  };
  for (const auto& c : colours) {
    // Red is the value shifted past green and blue, drawn as full once it exceeds 255. For
    // example, 0x1ff0080 has red bits 0x1ff, so it gives red 255, green 0 and blue 0x80.
    const gfx::Color colour = ZunoDanmaku::colorFromValue(c.value);
    EXPECT_EQ(colour.red8(), c.red) << std::hex << c.value;
    EXPECT_EQ(colour.green8(), c.green) << std::hex << c.value;
    EXPECT_EQ(colour.blue8(), c.blue) << std::hex << c.value;
    EXPECT_EQ(colour.alpha(), 1.0) << std::hex << c.value;
  }

  struct {
    uint64_t value;
    bool grey;
  } outlines[] = {{0x101010, true},  {0x505050, false},  {0xffffff, false},
                  {0x0000ff, false}, {0x1000000, false}, {0x1010101, false}};
  for (const auto& o : outlines) {
    // Of these values only 0x101010 takes the grey outline strockColor; every outline, grey or
    // not, has alpha 0.8.
    const gfx::Color stroke = ZunoDanmaku::stockColorFromValue(o.value);
    EXPECT_EQ(stroke == ZunoDanmaku::strockColor(), o.grey) << std::hex << o.value;
    EXPECT_EQ(stroke.alpha(), 0.8);
  }
  EXPECT_NEAR(ZunoDanmaku::strockColor().red(), 151 / 255.0, 1e-9);
  EXPECT_EQ(ZunoDanmaku::strockColorDark().red(), 0.0);
}

TEST(DanmakuModelTest, TheWaitingListKeepsTimeOrderAndEachCommentOnce) {
  OverlayTestEnvironment env;
  ZunoDanmakuList list;
  // A list that has never been given a comment returns no list and does not count as loaded.
  EXPECT_EQ(list.getDanmakuList(), nullptr);
  EXPECT_FALSE(list.isLoaded());
  auto make = [](double time, const std::string& text) {
    // Every comment is built from the same parameters, so only the time set afterwards orders
    // them.
    auto d = ZunoDanmaku::initWithParamString("0,1,25,0,0,t,0", text);
    d->setTime(time);
    return d;
  };
  auto late = make(3, "late");
  list.addDanmaku(late);
  list.addDanmaku(make(1, "early"));
  list.addDanmaku(make(3, "late too"));
  list.addDanmaku(make(2, "middle"));
  // Adding the same object again is ignored. A different comment with the same time is kept after
  // the one added before it.
  list.addDanmaku(late);
  ASSERT_TRUE(list.isLoaded());
  std::vector<std::string> order;
  for (const auto& d : *list.getDanmakuList())
    order.push_back(d->text());
  EXPECT_EQ(order, (std::vector<std::string>{"early", "middle", "late", "late too"}));
}

TEST(DanmakuModelTest, EchoTagsAreSkippedOnceAndAbsentTagsNever) {
  ZunoDanmakuHelper& helper = ZunoDanmakuHelper::shared();
  // An absent tag is never treated as an echo, whether it was added or removed.
  EXPECT_FALSE(helper.checkoutIsSelfDanmaku(std::nullopt));
  EXPECT_FALSE(helper.checkoutIsSelfDanmaku("mine"));
  helper.addSkipSelfDanmaku("mine");
  helper.addSkipSelfDanmaku(std::nullopt);
  // After addSkipSelfDanmaku the tag is recognised, and removeSelfDanmaku withdraws it.
  EXPECT_TRUE(helper.checkoutIsSelfDanmaku("mine"));
  helper.removeSelfDanmaku("mine");
  helper.removeSelfDanmaku(std::nullopt);
  EXPECT_FALSE(helper.checkoutIsSelfDanmaku("mine"));
}

TEST(DanmakuModelTest, TheSettingsSuiteHoldsEightKeysWithTheirDefaults) {
  struct KeyCase {
    const char* key;
    base::Value defaultValue;
  } keys[] = {
      {"hideDanmaku", base::Value(false)},     {"danmakuPosition", base::Value(0)},
      {"maxVisibleDanmaku", base::Value(80)},  {"maxFlyDanmakuPerFiring", base::Value(2)},
      {"danmakuSpeed", base::Value(7.5)},      {"danmakuAlpha", base::Value(0.8)},
      {"danmakuStrokeSize", base::Value(2.0)}, {"danmakuFontSize", base::Value(1.0)},
  };
  {
    OverlayTestEnvironment env({375, 667});
    ZunoPlayerCommonDanmakuConfig& config = ZunoPlayerCommonDanmakuConfig::sharedConfig();
    EXPECT_EQ(config.configName(), "ZunoPlayerCommonDanmakuConfigName");
    // defaultConfig must hold exactly these eight keys. Values are compared through doubleValue,
    // so booleans, integers and doubles share one comparison.
    const auto defaults = config.defaultConfig();
    EXPECT_EQ(defaults.size(), 8u);
    for (const auto& k : keys) {
      ASSERT_TRUE(defaults.count(k.key)) << k.key;
      EXPECT_EQ(defaults.at(k.key).doubleValue(), k.defaultValue.doubleValue()) << k.key;
    }
    // What the overlay loads from them.
    ZunoDanmaku::loadConfig();
    EXPECT_EQ(ZunoDanmaku::loadedConfig().speed, 7.5);
    EXPECT_EQ(ZunoDanmaku::loadedConfig().maxVisible, 80.0);
    EXPECT_EQ(ZunoDanmaku::loadedConfig().maxPerFiring, 2.0);
    EXPECT_EQ(ZunoDanmaku::loadedConfig().alpha, 0.8);
    EXPECT_EQ(ZunoDanmaku::loadedConfig().strokeSize, 2.0);
    // Changed settings are seen once loadConfig runs again.
    config.setDanmakuSpeed(3);
    config.setMaxVisibleDanmaku(10);
    ZunoDanmaku::loadConfig();
    EXPECT_EQ(ZunoDanmaku::loadedConfig().speed, 3.0);
    EXPECT_EQ(ZunoDanmaku::loadedConfig().maxVisible, 10.0);
  }
  // A short phone scrolls faster by default.
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource([] { return 480.0; });
  {
    // With the longer screen side reported as 480, the default speed drops from 7.5 to 6.0.
    OverlayTestEnvironment env({320, 480});
    ZunoDanmaku::loadConfig();
    EXPECT_EQ(ZunoDanmaku::loadedConfig().speed, 6.0);
  }
  // Clears the override so later tests no longer read the fixed 480.
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource(nullptr);
}

}  // namespace
