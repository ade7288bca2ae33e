// What each message turns into: notification names in order with their user info, for both
// protocol versions, and the comment array text that must survive any character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "platform/base/Json.h"

namespace {

using T = ZunoDanmakuCommandTranslator;
using base::Value;

Value parse(const std::string& text) {
  return base::Json::parse(text).value_or(Value());
}

std::vector<std::string> names(const std::vector<ZunoDanmakuNotice>& notices) {
  std::vector<std::string> out;
  for (const auto& n : notices)
    out.push_back(n.name);
  return out;
}

std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

const char* kDanmu =
    R"({"cmd":"DANMU_MSG","info":[[0,1,25,16777215,1767225600,-1,0,"c0ffee",0],"nice",)"
    R"([1001,"viewer",0,0,0,10000,1,""],[12,"medal"]]})";

TEST(DanmakuCommandTranslatorTest, SecondVersionCommandsInTableOrder) {
  struct Case {
    std::string cmd;
    std::vector<std::string> expected;
  } cases[] = {
      {"SEND_GIFT", {ZunoLiveDidReceiveGiftNotification, ZunoLiveDidReceiveMessageNotification}},
      {"WELCOME", {ZunoLiveLordEnterNotification, ZunoLiveDidReceiveMessageNotification}},
      {"END", {ZunoMediaPlayerEndLiveNotification}},
      {"CLOSE", {ZunoMediaPlayerEndLiveNotification}},
      {"BLOCK", {ZunoMediaPlayerEndLiveNotification}},
      {"PREPARING", {ZunoWebLiveRoomCutOffNotification}},
      {"CUT_OFF", {ZunoMediaPlayerCutOffNotification}},
      {"ROOM_LOCK", {ZunoLiveLockRoomNotification}},
      {"SYS_MSG", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    Value message = Value::dictionary(
        {{"cmd", c.cmd}, {"msg", "why"}, {"data", Value::dictionary({{"n", 1}})}});
    auto notices = T::command(T::Version::Second, message, 7);
    EXPECT_EQ(names(notices), c.expected) << c.cmd;
    for (const auto& n : notices)
      EXPECT_EQ(n.userInfo, message) << c.cmd;
  }
}

TEST(DanmakuCommandTranslatorTest, FirstVersionCommands) {
  struct Case {
    std::string cmd;
    bool endsLive;
  } cases[] = {{"PREPARING", true}, {"END", true},      {"CLOSE", true},      {"BLOCK", true},
               {"ROOM_LOCK", true}, {"CUT_OFF", false}, {"SEND_GIFT", false}, {"WELCOME", false}};
  for (const auto& c : cases) {
    auto notices = T::command(T::Version::First, Value::dictionary({{"cmd", c.cmd}}), 7);
    if (c.endsLive) {
      ASSERT_EQ(notices.size(), 1u) << c.cmd;
      EXPECT_EQ(notices[0].name, ZunoMediaPlayerEndLiveNotification);
      EXPECT_TRUE(notices[0].userInfo.isNull());
    } else {
      EXPECT_TRUE(notices.empty()) << c.cmd;
    }
  }
}

TEST(DanmakuCommandTranslatorTest, CommentPostsTextThenDictionaryThenMessage) {
  Value message = parse(kDanmu);
  int64_t room = 5000000000;  // beyond 32 bits
  auto second = T::command(T::Version::Second, message, room);
  ASSERT_EQ(names(second), (std::vector<std::string>{ZunoReceiveDanmakuNotification,
                                                     ZunoLiveReceiveDanmuDicNotification,
                                                     ZunoLiveDidReceiveMessageNotification}));
  EXPECT_EQ(second[0].userInfo["cid"].intValue(), room);
  EXPECT_EQ(
      second[0].userInfo["danmaku"].string(),
      R"(["0,1,25,16777215,1767225600,-1,0,c0ffee,0","nice",[1001,"viewer",0,0,0,10000,1,""]])");
  EXPECT_EQ(second[1].userInfo, message);
  EXPECT_EQ(second[2].userInfo, message);

  auto first = T::command(T::Version::First, message, room);
  ASSERT_EQ(names(first), (std::vector<std::string>{ZunoReceiveDanmakuNotification}));
  EXPECT_EQ(first[0].userInfo["cid"].intValue(), room);
}

TEST(DanmakuCommandTranslatorTest, CommentTextSurvivesQuotesBackslashesAndControls) {
  std::string text = "say \"hi\" \\o/ \x01\n\ttab 中文";
  std::string name = "a\"b\\c";
  Value info =
      Value::array({Value::array({0, 1, 25}), text, Value::array({9007199254740993LL, name})});
  auto written = T::commentArrayText(info);
  ASSERT_TRUE(written);
  auto back = base::Json::parse(*written);
  ASSERT_TRUE(back) << *written;
  EXPECT_EQ((*back)[0].string(), "0,1,25");
  EXPECT_EQ((*back)[1].string(), text);
  EXPECT_EQ((*back)[2][0].intValue(), 9007199254740993LL);
  EXPECT_EQ((*back)[2][1].string(), name);
}

TEST(DanmakuCommandTranslatorTest, CommentWithoutWhatTheTextNeedsIsIgnored) {
  struct Case {
    const char* what;
    const char* info;
  } cases[] = {
      {"no info", "null"},
      {"empty", "[]"},
      {"two elements", R"([[0],"t"])"},
      {"parameters not an array", R"([0,"t",[1,"n"]])"},
      {"sender not an array", R"([[0],"t",7])"},
      {"sender too short", R"([[0],"t",[1]])"},
      {"text an object", R"([[0],{"a":1},[1,"n"]])"},
  };
  for (const auto& c : cases) {
    Value message = parse(std::string(R"({"cmd":"DANMU_MSG","info":)") + c.info + "}");
    ASSERT_TRUE(message.isDictionary()) << c.what;
    EXPECT_TRUE(T::command(T::Version::Second, message, 1).empty()) << c.what;
    EXPECT_TRUE(T::command(T::Version::First, message, 1).empty()) << c.what;
  }
  // A number as the comment or the name is written as its text.
  auto written = T::commentArrayText(parse(R"([[1.5,true],42,[1,7,"x"]])"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, R"(["1.5,1","42",[1,"7","x"]])");
}

TEST(DanmakuCommandTranslatorTest, CommandBodiesThatAreNotCommandsAreDropped) {
  for (const char* body : {"", "not json", "[1,2]", R"({"cmd":5})", R"({"msg":"x"})", "\"END\"",
                           "{\"cmd\":\"END\"", "{\"cmd\":\"\xff\"}"}) {
    auto b = bytes(body);
    EXPECT_FALSE(T::parseCommand(b.data(), b.size())) << body;
    EXPECT_TRUE(T::secondVersionFrame(5, b.data(), b.size(), 1).empty()) << body;
  }
}

TEST(DanmakuCommandTranslatorTest, ViewerCounts) {
  std::vector<uint8_t> body = {0xFF, 0xFF, 0xFF, 0xFE, 0x99};
  auto second = T::secondVersionFrame(3, body.data(), body.size(), 1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].name, ZunoRoomOnlineChangeNotification);
  EXPECT_EQ(second[0].userInfo["count"].intValue(), -2);
  EXPECT_TRUE(T::secondVersionFrame(3, body.data(), 3, 1).empty());

  std::vector<uint8_t> packet = {0x00, 0x01, 0x00, 0x00, 0x00, 0x2A};
  auto first = T::firstVersionPacket(1, packet.data(), packet.size(), 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].userInfo["count"].intValue(), 42);
}

TEST(DanmakuCommandTranslatorTest, FirstVersionPlainTextAndCommands) {
  auto text = bytes(std::string("\x00\x02\x00\x0B", 4) + "comment");
  auto notices = T::firstVersionPacket(2, text.data(), text.size(), 1000);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].name, ZunoReceiveDanmakuNotification);
  EXPECT_EQ(notices[0].userInfo["danmaku"].string(), "comment");
  EXPECT_EQ(notices[0].userInfo["cid"].intValue(), 1000);

  auto badUtf8 = bytes(std::string("\x00\x02\x00\x06\xC3\x28", 6));
  EXPECT_TRUE(T::firstVersionPacket(2, badUtf8.data(), badUtf8.size(), 1).empty());

  std::string json = R"({"cmd":"ROOM_LOCK","msg":"locked"})";
  auto command = bytes(std::string("\x00\x04", 2) + char(0) + char(json.size() + 4) + json);
  auto ended = T::firstVersionPacket(4, command.data(), command.size(), 1);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].name, ZunoMediaPlayerEndLiveNotification);

  // Types that carry nothing the client reads.
  for (uint16_t type : {0, 3, 5, 6, 7, 8, 16, 17}) {
    EXPECT_TRUE(T::firstVersionPacket(type, command.data(), command.size(), 1).empty()) << type;
  }
}

}  // namespace
