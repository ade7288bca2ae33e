/*
 * Checks ZunoPlayerBaseConfig, whose subclasses declare typed properties by single-character codes
 * and each get one shared instance with its own user-defaults suite. Writes reach the suite at
 * once, and a synchronisation to disk runs 10 seconds after the first change, driven here by the
 * manual clock. On load only stored values that differ from their defaults are taken, and an
 * unsupported property type makes init throw. The fixture drops every shared instance before and
 * after each test, and relaunch restarts the home and drops them again, so the suites are read
 * back from disk.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "model/ZunoMusicPlayerConfig.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "tests/service/ZunoTestHome.h"

namespace {

// One property of every family, none with a default, plus custom accessor names.
class SampleConfig : public ZunoPlayerBaseConfig {
 public:
  // sharedInstance gives one object per class, here SampleConfig.
  static SampleConfig& sharedConfig() { return sharedInstance<SampleConfig>(); }
  std::optional<std::string> configName() const override { return "SampleConfigSuite"; }
  // Only level has a default, 3; every other property reads as zero, false or null until written.
  base::Value::Dictionary defaultConfig() const override { return {{"level", base::Value(3)}}; }
  // The code picks the getter family, for example 'c' is read with getBoolByKey and 'q' with
  // getLonglongByKey; the last entry renames the getter to isEnabled and the setter to turnOn:.
  std::vector<Property> declaredProperties() const override {
    return {{"level", 'i'},
            {"ratio", 'f'},
            {"scale", 'd'},
            {"flag", 'c'},
            {"count", 'q'},
            {"tag", '@'},
            {"enabled", 'B', "isEnabled", "turnOn:"}};
  }
  std::string className() const override { return "SampleConfig"; }
};

// Declares a structure-typed property after a supported one.
class BrokenConfig : public ZunoPlayerBaseConfig {
 public:
  std::optional<std::string> configName() const override { return "BrokenConfigSuite"; }
  std::vector<Property> declaredProperties() const override {
    // The '{' property sits between two supported ones, so the test can see where installation
    // stopped.
    return {{"count", 'q'}, {"frame", '{'}, {"later", 'i'}};
  }
  std::string className() const override { return "BrokenConfig"; }
};

class ZunoPlayerBaseConfigTest : public ::testing::Test {
 protected:
  // Shared instances are dropped before and after each test, and the screen source is restored, so
  // no test sees another's settings.
  ZunoPlayerBaseConfigTest() { ZunoPlayerBaseConfig::resetSharedForTesting(); }
  ~ZunoPlayerBaseConfigTest() override {
    ZunoPlayerBaseConfig::resetSharedForTesting();
    ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource(nullptr);
  }

  // What the suite's file holds now (empty when never written).
  static base::Value::Dictionary onDisk(const std::string& suite) {
    auto root = base::PropertyList::readFile(base::UserDefaults::suite(suite).filePath());
    if (!root || !root->isDictionary())
      return {};
    return root->dictionaryItems();
  }

  // A new launch: the suites are read from disk again and every shared settings object is
  // made anew.
  void relaunch(bool synchronizeFirst = false) {
    home.restart(synchronizeFirst);
    ZunoPlayerBaseConfig::resetSharedForTesting();
  }

  // Default-constructed; advancing it is what fires the delayed synchronisation.
  base::ScopedManualClock clock;
  ZunoTestHome home;
};

TEST_F(ZunoPlayerBaseConfigTest, UnwrittenPropertiesAnswerTheirDefaultsOrZero) {
  SampleConfig& config = SampleConfig::sharedConfig();
  EXPECT_EQ(config.getIntByKey("level"), 3);
  EXPECT_EQ(config.getFloatByKey("ratio"), 0.0f);
  EXPECT_EQ(config.getDoubleByKey("scale"), 0.0);
  EXPECT_FALSE(config.getBoolByKey("flag"));
  EXPECT_EQ(config.getLonglongByKey("count"), 0);
  EXPECT_TRUE(config.getObjectByKey("tag").isNull());

  ZunoPlayerCommonDanmakuConfig& danmaku = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  EXPECT_FALSE(danmaku.hideDanmaku());
  EXPECT_EQ(danmaku.danmakuPosition(), 0u);
  // Danmaku defaults: 80 visible, 2 per firing, alpha 0.8, stroke 2.0, font scale 1.0.
  EXPECT_EQ(danmaku.maxVisibleDanmaku(), 80u);
  EXPECT_EQ(danmaku.maxFlyDanmakuPerFiring(), 2u);
  // 7.5 is the speed with no screen source installed.
  EXPECT_EQ(danmaku.danmakuSpeed(), 7.5);
  EXPECT_EQ(danmaku.danmakuAlpha(), 0.8);
  EXPECT_EQ(danmaku.danmakuStrokeSize(), 2.0);
  EXPECT_EQ(danmaku.danmakuFontSize(), 1.0);
  EXPECT_EQ(ZunoMusicPlayerConfig::sharedConfig().playerMode(), 0u);

  // The speed default is computed at each read from the screen.
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource([] { return 480.0; });
  EXPECT_EQ(danmaku.danmakuSpeed(), 6.0);
}

TEST_F(ZunoPlayerBaseConfigTest, WritesGoToTheSuiteAtOnceAndToDiskTenSecondsAfterTheFirstChange) {
  ZunoPlayerCommonDanmakuConfig& config = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  const std::string suite = "ZunoPlayerCommonDanmakuConfigName";

  config.setHideDanmaku(true);
  EXPECT_TRUE(config.hideDanmaku());
  EXPECT_TRUE(base::UserDefaults::suite(suite).objectForKey("hideDanmaku").boolValue());
  // The value is in the suite but not yet in the file.
  EXPECT_TRUE(onDisk(suite).empty());

  clock.advance(5);
  config.setHideDanmaku(false);
  config.setDanmakuAlpha(0.5);
  // The clock now stands at 9.9 s.
  clock.advance(4.9);
  EXPECT_TRUE(onDisk(suite).empty()) << "nothing reaches the disk before 10 s";

  // One synchronisation at 10 s covers the changes at 0 s and 5 s.
  clock.advance(0.1);
  auto disk = onDisk(suite);
  ASSERT_TRUE(disk.count("hideDanmaku"));
  EXPECT_FALSE(disk["hideDanmaku"].boolValue());
  EXPECT_EQ(disk["danmakuAlpha"].doubleValue(), 0.5);

  // A change after that sync is written by the check that follows the 5 s change, at 15 s.
  clock.advance(2);
  config.setDanmakuFontSize(1.5);
  clock.advance(2.9);
  EXPECT_FALSE(onDisk(suite).count("danmakuFontSize"));
  // At 10 + 2 + 2.9 + 0.1 = 15 s the check scheduled by the 5 s change writes the 12 s change.
  clock.advance(0.1);
  EXPECT_EQ(onDisk(suite)["danmakuFontSize"].doubleValue(), 1.5);
}

TEST_F(ZunoPlayerBaseConfigTest, WritingTheCurrentValueStoresAndSchedulesNothing) {
  ZunoPlayerCommonDanmakuConfig& config = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  base::UserDefaults& suite = base::UserDefaults::suite("ZunoPlayerCommonDanmakuConfigName");
  // Each value equals its default, so nothing is stored and no synchronisation is scheduled; even
  // after 20 s the file does not exist.
  config.setMaxVisibleDanmaku(80);
  config.setDanmakuAlpha(0.8);
  config.setHideDanmaku(false);
  EXPECT_TRUE(suite.persistentDomain().empty());
  clock.advance(20);
  EXPECT_FALSE(base::FileUtil::exists(suite.filePath()));
}

TEST_F(ZunoPlayerBaseConfigTest, StoredValuesLoadOnlyWhenTheyDifferFromTheirDefaults) {
  {
    base::UserDefaults& suite = base::UserDefaults::suite("ZunoPlayerCommonDanmakuConfigName");
    suite.setDouble("danmakuSpeed", 7.5);  // equal to the default of a large screen
    suite.setInteger("maxVisibleDanmaku", 40);
    suite.synchronize();
  }
  // The suite was synchronised above, so both values are on disk when the suites are read again.
  relaunch();
  ZunoPlayerCommonDanmakuConfig& config = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  // 40 differs from the default 80, so it was loaded.
  EXPECT_EQ(config.maxVisibleDanmaku(), 40u);
  EXPECT_EQ(config.danmakuSpeed(), 7.5);
  // The speed was not loaded, so it still follows the computed default.
  ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource([] { return 480.0; });
  EXPECT_EQ(config.danmakuSpeed(), 6.0);
}

TEST_F(ZunoPlayerBaseConfigTest, ValuesSurviveARelaunchAfterTheSynchronisation) {
  ZunoMusicPlayerConfig::sharedConfig().setPlayerMode(2);
  SampleConfig::sharedConfig().setFloatWithKey("ratio", 0.55f);
  SampleConfig::sharedConfig().setObjectWithKey("tag", base::Value("红"));
  clock.advance(10);
  // The 10 s advance let the delayed synchronisation run, so these values are on disk before a
  // restart that does not write.
  relaunch(/*synchronizeFirst=*/false);  // only what the delayed sync wrote survives
  EXPECT_EQ(ZunoMusicPlayerConfig::sharedConfig().playerMode(), 2u);
  EXPECT_EQ(SampleConfig::sharedConfig().getFloatByKey("ratio"), 0.55f);
  EXPECT_EQ(SampleConfig::sharedConfig().getObjectByKey("tag"), base::Value("红"));
}

TEST_F(ZunoPlayerBaseConfigTest, EachFamilyKeepsItsOwnType) {
  SampleConfig& config = SampleConfig::sharedConfig();
  base::UserDefaults& suite = base::UserDefaults::suite("SampleConfigSuite");
  config.setIntWithKey("level", -7);
  // 2^40 does not fit 32 bits, so a read narrowed to int would fail here.
  config.setLonglongWithKey("count", int64_t{1} << 40);
  config.setDoubleWithKey("scale", 0.1);
  config.setBoolWithKey("flag", true);
  EXPECT_EQ(config.getIntByKey("level"), -7);
  EXPECT_EQ(config.getLonglongByKey("count"), int64_t{1} << 40);
  EXPECT_EQ(config.getDoubleByKey("scale"), 0.1);
  EXPECT_TRUE(config.getBoolByKey("flag"));
  EXPECT_EQ(suite.objectForKey("count").intValue(), int64_t{1} << 40);
  // The 'c' property is stored as a boolean kind, not a number.
  EXPECT_TRUE(suite.objectForKey("flag").isBool());

  // Writing no object puts the property back to its default and leaves nothing stored.
  config.setObjectWithKey("tag", base::Value("x"));
  config.setObjectWithKey("tag", base::Value());
  EXPECT_TRUE(config.getObjectByKey("tag").isNull());
  EXPECT_FALSE(suite.persistentDomain().count("tag"));
}

TEST_F(ZunoPlayerBaseConfigTest, AccessorNamesMapToTheirPropertyKeys) {
  SampleConfig& config = SampleConfig::sharedConfig();
  // A property answers to its own name and to its derived setter setLevel:.
  EXPECT_EQ(config.defaultsKeyForSelector("level"), "level");
  EXPECT_EQ(config.defaultsKeyForSelector("setLevel:"), "level");
  EXPECT_EQ(config.defaultsKeyForSelector("isEnabled"), "enabled");
  EXPECT_EQ(config.defaultsKeyForSelector("turnOn:"), "enabled");
  // Once renamed, the plain property name no longer maps, and an unknown selector maps to nothing.
  EXPECT_FALSE(config.defaultsKeyForSelector("enabled"));
  EXPECT_FALSE(config.defaultsKeyForSelector("description"));
}

TEST_F(ZunoPlayerBaseConfigTest, AnUnsupportedPropertyTypeStopsCreationNamingPropertyAndInstance) {
  // Constructed without init, so the throw comes from the explicit init call.
  BrokenConfig broken;
  try {
    broken.init();
    FAIL() << "creation should fail";
  } catch (const ZunoPlayerConfigError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Unsupported type of property \"frame\" in class " + broken.description());
    // The instance description starts with "<BrokenConfig: 0x", and the error message ends with
    // it.
    EXPECT_EQ(broken.description().rfind("<BrokenConfig: 0x", 0), 0u);
  }
  // Properties before it were installed, the ones after it were not.
  EXPECT_EQ(broken.defaultsKeyForSelector("setCount:"), "count");
  EXPECT_FALSE(broken.defaultsKeyForSelector("later"));
}

TEST_F(ZunoPlayerBaseConfigTest, EveryClassHasOneSharedInstanceAndItsOwnSuite) {
  // Eight threads race to the first access and must all get the same instance.
  std::vector<ZunoPlayerBaseConfig*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &ZunoMusicPlayerConfig::sharedConfig(); });
  for (auto& t : threads)
    t.join();
  for (ZunoPlayerBaseConfig* instance : seen)
    EXPECT_EQ(instance, seen[0]);

  // The base class keeps its own instance, apart from each subclass's.
  ZunoPlayerBaseConfig* base = &ZunoPlayerBaseConfig::sharedConfig();
  ZunoPlayerBaseConfig* danmaku = &ZunoPlayerCommonDanmakuConfig::sharedConfig();
  EXPECT_NE(base, seen[0]);
  EXPECT_NE(base, danmaku);
  EXPECT_NE(danmaku, seen[0]);
  EXPECT_EQ(&ZunoPlayerBaseConfig::sharedConfig(), base);

  // The write lands in the suite named ZunoMusicPlayerConfig and not in the danmaku suite.
  ZunoMusicPlayerConfig::sharedConfig().setPlayerMode(1);
  EXPECT_EQ(
      base::UserDefaults::suite("ZunoMusicPlayerConfig").objectForKey("playerMode").intValue(), 1);
  EXPECT_FALSE(base::UserDefaults::suite("ZunoPlayerCommonDanmakuConfigName")
                   .persistentDomain()
                   .count("playerMode"));
}

}  // namespace
