/*
 * Checks the fixed texts and tables behind the go-live preparation screen: tip messages compared
 * word for word, the support contact's shape, the title, message and image tables keyed by tip
 * type, the scene names and button image lists, and that each call hands back its own copy that
 * callers may change freely.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "model/ZunoPrepareDefaults.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  // The size check comes first so the compare offset cannot wrap below zero.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ZunoPrepareDefaultsTest, TheTipTextsAreTheSystemsOwn) {
  // The cut-off and lock tips end with this contact, so it is appended to their expected texts.
  const std::string contact = ZunoPrepareDefaults::supportContact();
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"cut off", ZunoPrepareDefaults::liveCutDownTip(),
       "您的直播间因\u2018近期相关规定\u2019，已被管理员切断，" + contact},
      {"cut off, reason", ZunoPrepareDefaults::liveCutDownTipWithReason("多次违规"),
       "您的直播间因多次违规，已被管理员切断，" + contact},
      {"locked", ZunoPrepareDefaults::liveLockTip(), "您的直播间已被锁定," + contact},
      {"not opened", ZunoPrepareDefaults::needOpenLiveRoomTip(), "您需要先通过实名认证开通直播间"},
      {"no phone", ZunoPrepareDefaults::needBindPhoneNumberTip(), "需要绑定手机后才能开通直播"},
      {"frozen", ZunoPrepareDefaults::needRealnameAuthenticationTip(),
       "试用期已过,直播间被冻结，请去zunozuno完成实名认证后，再次点击开播"},
      {"mobile data", ZunoPrepareDefaults::liveNetworkViaWWAN(), "您已离开WiFi环境 是否继续直播？"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, c.expected) << c.name;
  // The dismiss list holds exactly one title.
  EXPECT_EQ(ZunoPrepareDefaults::dismissTitles(), std::vector<std::string>{"关闭直播"});
}

// One contact, written once: a mailbox and a QQ number run together with the fixed words.
TEST(ZunoPrepareDefaultsTest, TheSupportContactIsOneMailboxAndOneNumber) {
  const std::string contact = ZunoPrepareDefaults::supportContact();
  // The mailbox may hold no spaces and needs an @; the number after it must be 5 to 11 digits.
  const std::regex shape("如有疑问通过客服邮箱[^ ]+@[^ ]+或者客服QQ:[0-9]{5,11}进行反馈");
  EXPECT_TRUE(std::regex_match(contact, shape)) << contact;
  // Only the CutOff and Lock messages may end with the contact.
  for (const auto& [type, message] : ZunoPrepareDefaults::alertMessageDict())
    EXPECT_EQ(endsWith(message, contact), type == ZunoTipType::CutOff || type == ZunoTipType::Lock)
        << tipTag(type);
}

TEST(ZunoPrepareDefaultsTest, TheTipTablesCoverTypesFiveToNine) {
  const auto titles = ZunoPrepareDefaults::alertTitleDict();
  const auto messages = ZunoPrepareDefaults::alertMessageDict();
  const auto images = ZunoPrepareDefaults::alertImagesDict();
  struct Case {
    ZunoTipType type;
    int64_t tag;
    std::vector<std::string> titles;
    std::string message;
    std::string image;
  };
  const std::vector<Case> cases = {
      {ZunoTipType::CutOff, 5, {"确定"}, ZunoPrepareDefaults::liveCutDownTip(), "live_cutOff_tip"},
      {ZunoTipType::Lock, 6, {"关闭"}, ZunoPrepareDefaults::liveLockTip(), "live_illegal_tip"},
      {ZunoTipType::RoomNotOpened,
       7,
       {"教程", "取消"},
       ZunoPrepareDefaults::needOpenLiveRoomTip(),
       "live_freeze_tip"},
      {ZunoTipType::BindPhone,
       8,
       {"去绑定", "取消"},
       ZunoPrepareDefaults::needBindPhoneNumberTip(),
       "live_bindPhone_tip"},
      {ZunoTipType::Realname,
       9,
       {"教程", "取消"},
       ZunoPrepareDefaults::needRealnameAuthenticationTip(),
       "live_freeze_tip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // Tip types map to tags 5 through 9 in table order.
    EXPECT_EQ(tipTag(c.type), c.tag) << "the tag the alert carries on screen";
    ASSERT_TRUE(titles.count(c.type) && messages.count(c.type) && images.count(c.type));
    EXPECT_EQ(titles.at(c.type), c.titles);
    EXPECT_EQ(messages.at(c.type), c.message);
    EXPECT_EQ(images.at(c.type), c.image);
  }
  // Equal sizes mean the tables hold no type beyond the five listed.
  EXPECT_EQ(titles.size(), cases.size());
  EXPECT_EQ(messages.size(), cases.size());
  EXPECT_EQ(images.size(), cases.size());
  // Values outside 5..9 are cast into the enum and must appear in no table.
  for (int64_t outside : {0, 4, 10, 32343}) {
    const auto type = static_cast<ZunoTipType>(outside);
    EXPECT_FALSE(titles.count(type) || messages.count(type) || images.count(type)) << outside;
  }
}

TEST(ZunoPrepareDefaultsTest, SceneTypesAndButtonImages) {
  // The scene names map to Person and Outdoor, the types stored as clear types 200 and 201.
  EXPECT_EQ(ZunoPrepareDefaults::prepareViewClearDict(),
            (std::map<std::string, ZunoSceneType>{{"人物", ZunoSceneType::Person},
                                                  {"户外", ZunoSceneType::Outdoor}}));
  EXPECT_EQ(ZunoPrepareDefaults::prepareBottomNormalImages(),
            (std::vector<std::string>{"prepare_clear_normal", "prepare_portrait",
                                      "prepare_share_normal"}));
  // The share button looks the same whether selected or not.
  EXPECT_EQ(ZunoPrepareDefaults::prepareBottomSelectImages(),
            (std::vector<std::string>{"prepare_clear_select", "prepare_landscape",
                                      "prepare_share_normal"}));
  EXPECT_EQ(ZunoPrepareDefaults::prepareShareNormalImages(),
            (std::vector<std::string>{"prepare_qq_normal", "prepare_timeLine_normal",
                                      "prepare_sina_normal", "prepare_qzone_normal",
                                      "prepare_friendCircle_normal"}));
  EXPECT_EQ(ZunoPrepareDefaults::prepareShareSelectImages(),
            (std::vector<std::string>{"prepare_qq_select", "prepare_timeLine_select",
                                      "prepare_sina_select", "prepare_qzone_select",
                                      "prepare_friendCircle_select"}));
}

TEST(ZunoPrepareDefaultsTest, EveryCallGivesAFreshValue) {
  auto titles = ZunoPrepareDefaults::alertTitleDict();
  // The caller's copy is changed and trimmed; later calls must still return the full tables.
  titles[ZunoTipType::CutOff].push_back("多余");
  titles.erase(ZunoTipType::Lock);
  auto images = ZunoPrepareDefaults::prepareShareNormalImages();
  images.clear();
  EXPECT_EQ(ZunoPrepareDefaults::alertTitleDict().at(ZunoTipType::CutOff),
            std::vector<std::string>{"确定"});
  EXPECT_TRUE(ZunoPrepareDefaults::alertTitleDict().count(ZunoTipType::Lock));
  EXPECT_EQ(ZunoPrepareDefaults::prepareShareNormalImages().size(), 5u);
}

}  // namespace
