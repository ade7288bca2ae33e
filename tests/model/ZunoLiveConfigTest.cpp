/*
 * Checks the shared live-room settings object, which keeps its values in the standard user
 * defaults. ZunoTestHome gives each test an isolated home, and its restart stands in for a
 * relaunch: restart() lets the store write first, while restart(false) ends the run without the
 * store writing values that were not synchronised at once. The tests cover fresh-install values,
 * negated keys, single-precision narrowing, absent versus empty texts, container kinds, the scene
 * number, which values survive a restart or a crash, the exact key and synchronisation of each
 * setter, file permissions, the once-per-version feature flag, replaceable permission sources, and
 * marks of rooms that may still be live.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/ZunoLiveConfig.h"
#include "platform/base/UserDefaults.h"
#include "tests/service/ZunoTestHome.h"

namespace {

class ZunoLiveConfigTest : public ::testing::Test {
 protected:
  // Fetched on every call because a restart makes a new shared instance, so a reference kept
  // across a restart points at the old one.
  ZunoLiveConfig& config() { return ZunoLiveConfig::sharedConfig(); }
  base::UserDefaults& store() { return base::UserDefaults::standardUserDefaults(); }
  ZunoTestHome home;
};

TEST_F(ZunoLiveConfigTest, FreshInstallValues) {
  ZunoLiveConfig& c = config();
  EXPECT_EQ(&c, &ZunoLiveConfig::sharedConfig());
  // Never-set times read -1 for the first run and the last report delay, but 0.0 for the last run.
  EXPECT_EQ(c.firstRunAppTime(), -1);
  EXPECT_EQ(c.lastReportDelayTime(), -1);
  EXPECT_EQ(c.lastRunAppTime(), 0.0);
  EXPECT_EQ(c.clearType(), 0u);
  EXPECT_EQ(c.beautyNum(), 0.0);
  // These two read true while unset because they are stored negated.
  EXPECT_TRUE(c.isFirstVerticalLive());
  EXPECT_TRUE(c.isFirstHorizontalLive());
  for (bool b : {c.ignorePoster(), c.isLiveVertical(), c.isLogoutSelected(), c.isFirstTopic(),
                 c.isClearGuide(), c.isUserCenterGuide(), c.hasReachableNetwork(),
                 c.isTabControllerShow(), c.isBackground(), c.didNotOpenLiveRoom(),
                 c.needBindPhone(), c.isAutoLogin(), c.isReachableViaWWAN()})
    EXPECT_FALSE(b);
  for (const auto& text : {c.username(), c.accessKey(), c.mid(), c.expires(), c.userCustomTopic(),
                           c.password(), c.rtmpUrl(), c.liveRoomId(), c.currentLiveTopic()})
    EXPECT_FALSE(text);
  EXPECT_TRUE(c.giftImageDic().isNull());
  EXPECT_TRUE(c.barStateArray().isNull());
  EXPECT_TRUE(c.currentTopicArray().isNull());
  EXPECT_FALSE(c.roomInfo());
  // Registered defaults are not stored.
  EXPECT_TRUE(store().persistentDomain().empty());
  // defaultValue has no entry for firstRunAppTime, so its -1 does not come from the registered
  // table.
  EXPECT_FALSE(ZunoLiveConfig::defaultValue("firstRunAppTime"));
}

TEST_F(ZunoLiveConfigTest, InvertedKeysStoreTheNegation) {
  // Setting false stores true under FIRST_VERTICAL_LIVE, so an absent key, which reads as false,
  // means true.
  config().setFirstVerticalLive(false);
  EXPECT_TRUE(store().boolForKey("FIRST_VERTICAL_LIVE"));
  EXPECT_FALSE(config().isFirstVerticalLive());
  config().setFirstHorizontalLive(true);
  EXPECT_FALSE(store().boolForKey("FIRST_HORIZONTAL_LIVE"));
  EXPECT_TRUE(config().isFirstHorizontalLive());
  // Written at once: even a crash keeps it.
  home.restart(false);
  EXPECT_FALSE(config().isFirstVerticalLive());
}

TEST_F(ZunoLiveConfigTest, BeautyIsNarrowedToSinglePrecision) {
  // 0.55 is kept as a float; widened back to double it reads 0.550000011920929..., not 0.55.
  config().setBeautyNum(0.55);
  EXPECT_EQ(config().beautyNum(), static_cast<double>(0.55f));
  EXPECT_NE(config().beautyNum(), 0.55);
  EXPECT_NEAR(config().beautyNum(), 0.550000011920929, 1e-15);
}

TEST_F(ZunoLiveConfigTest, TextsNilAndEmpty) {
  config().setAccessKey(std::string("k"));
  // nullopt removes the key entirely, while the empty string below is kept as a present value.
  config().setAccessKey(std::nullopt);
  EXPECT_FALSE(config().accessKey());
  EXPECT_FALSE(store().persistentDomain().count("accessKey"));
  config().setAccessKey(std::string(""));
  ASSERT_TRUE(config().accessKey());
  EXPECT_EQ(*config().accessKey(), "");

  // A number stored through setExpiresObject reads back from expires() as its decimal text.
  config().setExpiresObject(base::Value(int64_t{1767830400}));
  EXPECT_EQ(config().expires(), "1767830400");
  config().setExpires(std::string("1767830401"));
  EXPECT_EQ(config().expires(), "1767830401");
}

TEST_F(ZunoLiveConfigTest, ContainersAndTheirKinds) {
  config().setGiftImageDic(base::Value::dictionary({{"1", base::Value("http://g/1.gif")}}));
  EXPECT_EQ(config().giftImageDic()["1"].string(), "http://g/1.gif");
  config().setBarStateArray(base::Value::array({3, 5}));
  EXPECT_EQ(config().barStateArray().size(), 2u);
  // A value of another kind under these keys reads as nothing.
  store().setObject("giftImageDic", base::Value("oops"));
  EXPECT_TRUE(config().giftImageDic().isNull());
  // removeBarState deletes the stored array, so the getter reads null again.
  config().removeBarState();
  EXPECT_TRUE(config().barStateArray().isNull());
  // clearType holds any unsigned number, not only the scene numbers.
  config().setClearType(201);
  EXPECT_EQ(config().clearType(), 201u);
}

// The scene is stored as its number; a number that names no scene, or none at all, is no scene.
TEST_F(ZunoLiveConfigTest, TheSceneIsItsStoredNumber) {
  // With nothing stored there is no scene.
  EXPECT_EQ(config().sceneType(), std::nullopt) << "unset";
  // Outdoor is stored as clearType 201 and Person as 200; 7 names neither, so it reads back as no
  // scene.
  config().setSceneType(ZunoSceneType::Outdoor);
  EXPECT_EQ(config().clearType(), 201u);
  EXPECT_EQ(config().sceneType(), ZunoSceneType::Outdoor);
  config().setSceneType(ZunoSceneType::Person);
  EXPECT_EQ(config().clearType(), 200u);
  EXPECT_EQ(config().sceneType(), ZunoSceneType::Person);
  config().setClearType(7);
  EXPECT_EQ(config().sceneType(), std::nullopt);
}

TEST_F(ZunoLiveConfigTest, WhatSurvivesARestart) {
  ZunoLiveConfig& c = config();
  c.setFirstRunAppTime(1767225600);
  c.setLastReportDelayTime(1767225700);
  c.setLastRunAppTime(1767225600.25);
  c.setUsername(std::string("anchor"));
  c.setAccessKey(std::string("key"));
  c.setMid(std::string("42"));
  c.setIgnorePoster(true);
  c.setIsFirstTopic(true);
  c.setHasReachableNetwork(true);
  c.setUserCustomTopic(std::string("话题"));
  c.setClearType(200);
  c.setBeautyNum(0.5);
  c.setPassword(std::string("secret"));
  c.setRtmpUrl(std::string("rtmp://x/live/k"));
  c.setLiveRoomId(std::string("7"));
  c.setIsAutoLogin(true);
  c.setNeedBindPhone(true);
  c.setCurrentTopicArray(base::Value::array({"a"}));

  // Unlike restart(false), this lets the store write first, so values not synchronised at once
  // still survive.
  home.restart();
  ZunoLiveConfig& after = config();
  // The restart made a new shared instance.
  EXPECT_NE(&after, &c);
  EXPECT_EQ(after.firstRunAppTime(), 1767225600);
  EXPECT_EQ(after.lastReportDelayTime(), 1767225700);
  EXPECT_EQ(after.lastRunAppTime(), 1767225600.25);
  EXPECT_EQ(after.username(), "anchor");
  EXPECT_EQ(after.accessKey(), "key");
  EXPECT_EQ(after.mid(), "42");
  EXPECT_TRUE(after.ignorePoster());
  EXPECT_TRUE(after.isFirstTopic());
  // The previous run's reachability is what is read until this run's first change.
  EXPECT_TRUE(after.hasReachableNetwork());
  EXPECT_EQ(after.userCustomTopic(), "话题");
  EXPECT_EQ(after.clearType(), 200u);
  EXPECT_EQ(after.beautyNum(), 0.5);
  // Memory-only values start empty again.
  EXPECT_FALSE(after.password());
  EXPECT_FALSE(after.rtmpUrl());
  EXPECT_FALSE(after.liveRoomId());
  EXPECT_FALSE(after.isAutoLogin());
  EXPECT_FALSE(after.needBindPhone());
  EXPECT_TRUE(after.currentTopicArray().isNull());
}

TEST_F(ZunoLiveConfigTest, OnlySynchronisedValuesSurviveACrash) {
  config().setClearType(201);                   // written at once
  config().setUsername(std::string("anchor"));  // left for the store to write
  home.restart(false);
  // The username was waiting for the store to write, so the crash-like restart loses it, while
  // clearType was synchronised at once and survives.
  EXPECT_FALSE(config().username());
  EXPECT_EQ(config().clearType(), 201u);
}

// Every persisted setter against the raw store: the exact key it writes, and whether it asks
// for the write to reach the disk at once (so a mistyped key or a lost synchronisation fails).
TEST_F(ZunoLiveConfigTest, EachSetterWritesItsOwnKeyAndSynchronisesAsDocumented) {
  // key is the defaults key the setter must write, synchronised says whether it must reach the
  // disk before the crash-like restart, and set runs the setter.
  struct Row {
    const char* key;
    bool synchronised;
    std::function<void(ZunoLiveConfig&)> set;
  };
  // Values written at once are the three times, bar state, clear type, custom topic and the two
  // first-live flags; every other row relies on the store writing later.
  const Row rows[] = {
      {"firstRunAppTime", true, [](ZunoLiveConfig& c) { c.setFirstRunAppTime(1767225600); }},
      {"lastReportDelayTime", true, [](ZunoLiveConfig& c) { c.setLastReportDelayTime(1); }},
      {"LAST_RUN_APP_TIME", true, [](ZunoLiveConfig& c) { c.setLastRunAppTime(2.5); }},
      {"username", false, [](ZunoLiveConfig& c) { c.setUsername(std::string("u")); }},
      {"accessKey", false, [](ZunoLiveConfig& c) { c.setAccessKey(std::string("k")); }},
      {"mid", false, [](ZunoLiveConfig& c) { c.setMid(std::string("42")); }},
      {"expires", false, [](ZunoLiveConfig& c) { c.setExpires(std::string("9")); }},
      {"ignorePoster", false, [](ZunoLiveConfig& c) { c.setIgnorePoster(true); }},
      {"isLiveVertical", false, [](ZunoLiveConfig& c) { c.setIsLiveVertical(true); }},
      {"IS_LOGOUT_SELECTED", false, [](ZunoLiveConfig& c) { c.setIsLogoutSelected(true); }},
      {"TOPIC_FIRST_LOAD", false, [](ZunoLiveConfig& c) { c.setIsFirstTopic(true); }},
      {"FIRST_GUIDE_CLEAR", false, [](ZunoLiveConfig& c) { c.setIsClearGuide(true); }},
      {"IS_FIRST_USECENTER_LOAD", false, [](ZunoLiveConfig& c) { c.setIsUserCenterGuide(true); }},
      {"HAS_REACHABLE_NETWORK", false, [](ZunoLiveConfig& c) { c.setHasReachableNetwork(true); }},
      {"giftImageDic", false,
       [](ZunoLiveConfig& c) {
         c.setGiftImageDic(base::Value::Dictionary{{"1", base::Value("u")}});
       }},
      {"BAR_STATE_ARRAY", true,
       [](ZunoLiveConfig& c) { c.setBarStateArray(base::Value::array({152})); }},
      {"beautyNum", false, [](ZunoLiveConfig& c) { c.setBeautyNum(0.5); }},
      {"isTabControllerShow", false, [](ZunoLiveConfig& c) { c.setIsTabControllerShow(true); }},
      {"LIVE_CLEAR_TYPE", true, [](ZunoLiveConfig& c) { c.setClearType(201); }},
      {"CUSTOM_TOPIC", true, [](ZunoLiveConfig& c) { c.setUserCustomTopic(std::string("t")); }},
      {"FIRST_VERTICAL_LIVE", true, [](ZunoLiveConfig& c) { c.setFirstVerticalLive(false); }},
      {"FIRST_HORIZONTAL_LIVE", true, [](ZunoLiveConfig& c) { c.setFirstHorizontalLive(false); }},
  };
  for (const Row& row : rows) {
    row.set(config());
    // The value must be in the store right after the setter, whatever its synchronisation.
    EXPECT_FALSE(store().objectForKey(row.key).isNull()) << row.key << " not written";
    home.restart(false);  // the process ends without the store writing on its own
    // Only a synchronised write is still there after a restart that did not let the store write.
    EXPECT_EQ(!store().objectForKey(row.key).isNull(), row.synchronised) << row.key;
    // Removing and synchronising clears the key on disk, so it cannot carry over into the next
    // row's check.
    store().removeObjectForKey(row.key);
    store().synchronize();
  }
}

TEST_F(ZunoLiveConfigTest, SettingsFileIsPrivate) {
  config().setAccessKey(std::string("k"));
  // Synchronising makes sure the file exists before its permissions are read.
  config().synchronize();
  auto perms = std::filesystem::status(store().filePath()).permissions();
  // No read, write or execute bit may be set for group or others.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(ZunoLiveConfigTest, NewFeatureIsShownOncePerVersion) {
  // The first call for a version answers true and records it, so the second answers false.
  EXPECT_TRUE(config().canShowNewFeature());
  EXPECT_FALSE(config().canShowNewFeature());
  // A different bundle version makes the feature showable again.
  ZunoLiveConfig::setBundleVersion("9999");
  EXPECT_TRUE(config().canShowNewFeature());
  // Restores the build's own version so later tests see the usual value.
  ZunoLiveConfig::setBundleVersion(CASTNOVA_TEST_BUNDLE_VERSION);
}

TEST_F(ZunoLiveConfigTest, PermissionsAskTheirSources) {
  // With no source installed, both permissions read as granted.
  EXPECT_TRUE(config().hasCameraPersion());
  ZunoLiveConfig::setCameraAuthorizationSource([] { return false; });
  ZunoLiveConfig::setMicrophonePermissionSource([] { return false; });
  EXPECT_FALSE(config().hasCameraPersion());
  EXPECT_FALSE(config().hasMicPersion());
  // Passing nullptr removes the installed source, and the permission reads as granted again.
  ZunoLiveConfig::setCameraAuthorizationSource(nullptr);
  ZunoLiveConfig::setMicrophonePermissionSource(nullptr);
  EXPECT_TRUE(config().hasMicPersion());
}

// A room kept as maybe on the air belongs to the account that opened it: another account's
// close would be refused by the site, and its own return must still find it. A mark crash-safe
// on disk from the moment it is set, and one of an older app without an account taken as
// anyone's until an account marks or closes that room.
TEST_F(ZunoLiveConfigTest, ARoomMaybeLiveIsKeptForTheAccountThatOpenedIt) {
  // Each mark is kept under the account id; 100002's room is marked not vertical.
  config().markRoomMaybeLive("100001", {"5201", true});
  config().markRoomMaybeLive("100002", {"5202", false});
  // Marks are written at once, so they survive a restart that did not let the store write.
  home.restart(false);
  ASSERT_TRUE(config().roomMaybeLive("100001"));
  EXPECT_EQ(config().roomMaybeLive("100001")->roomId, "5201");
  ASSERT_TRUE(config().roomMaybeLive("100002"));
  EXPECT_EQ(config().roomMaybeLive("100002")->roomId, "5202");
  EXPECT_FALSE(config().roomMaybeLive("100002")->vertical);
  EXPECT_FALSE(config().roomMaybeLive("100003"));
  // Forgetting another room of the account, or the room of another account, forgets nothing.
  config().forgetRoomMaybeLive("100001", "5202");
  config().forgetRoomMaybeLive("100003", "5201");
  EXPECT_TRUE(config().roomMaybeLive("100001"));
  config().forgetRoomMaybeLive("100001", "5201");
  EXPECT_FALSE(config().roomMaybeLive("100001"));
  EXPECT_TRUE(config().roomMaybeLive("100002"));

  // As an older app kept it: one room, of no account.
  store().setObject("ROOM_MAYBE_LIVE", base::Value::dictionary({{"roomId", base::Value("5201")},
                                                                {"vertical", base::Value(false)}}));
  // A stored dictionary holding only roomId and vertical is an older single mark, answered for any
  // account, here 100003.
  ASSERT_TRUE(config().roomMaybeLive("100003"));
  EXPECT_EQ(config().roomMaybeLive("100003")->roomId, "5201");
  // Marking another room for 100003 stores it under that account, and the older mark still answers
  // for others.
  config().markRoomMaybeLive("100003", {"5203", true});
  EXPECT_EQ(config().roomMaybeLive("100004")->roomId, "5201") << "another room's mark took it";
  // Forgetting room 5201 from any account removes the older mark, while 100003's own mark stays.
  config().forgetRoomMaybeLive("100004", "5201");
  EXPECT_FALSE(config().roomMaybeLive("100004"));
  EXPECT_EQ(config().roomMaybeLive("100003")->roomId, "5203");
}

// What cannot name a room of the site is no mark, whether the settings hold it or a go-live
// named it: a close sent for it could never be confirmed, and would be tried at every start.
TEST_F(ZunoLiveConfigTest, AnIdThatCannotNameARoomIsNoMark) {
  // 8192 digits is far beyond any 64-bit number, so it must be refused.
  const std::string digits8192(8192, '7');
  const struct {
    std::string id;
    bool room;
  } cases[] = {{"5201", true},
               {"1", true},
               {"9223372036854775807", true},
               {"0", false},
               {"-1", false},
               {"9223372036854775808", false},
               {"18446744073709551616", false},
               {"abc", false},
               {"", false},
               {digits8192, false},
               {"5201?roomId=5202", false},
               {"5201&status=1", false},
               {" 5201", false},
               {"5201\n", false},
               {"05201", false},
               {"+5201", false},
               {"5201.0", false},
               {"５２０１", false}};
  for (const auto& c : cases) {
    // Long ids are cut to 40 characters so the trace stays readable.
    SCOPED_TRACE(c.id.size() > 40 ? c.id.substr(0, 40) + "…" : c.id);
    EXPECT_EQ(ZunoLiveConfig::canNameRoom(c.id), c.room);
    // A mark with an id canNameRoom refuses is not kept at all.
    config().markRoomMaybeLive("100001", {c.id, true});
    EXPECT_EQ(config().roomMaybeLive("100001").has_value(), c.room);
    config().forgetRoomMaybeLive("100001", c.id);
    // Both stored shapes, per account and the older single one, are filtered by the same rule when
    // read back.
    for (const base::Value& stored :
         {base::Value::dictionary({{"100001", base::Value::dictionary({{"roomId", c.id}})}}),
          base::Value::dictionary({{"roomId", c.id}})}) {
      store().setObject("ROOM_MAYBE_LIVE", stored);
      EXPECT_EQ(config().roomMaybeLive("100001").has_value(), c.room);
    }
    // Cleared so the next case starts with no mark stored.
    store().removeObjectForKey("ROOM_MAYBE_LIVE");
  }
}

}  // namespace
