// What each message turns into: the typed room events, and the notification names in order with
// their user info that the sockets post for them, for both protocol versions; and the comment
// array text that must survive any character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"
#include "danmaku/ZunoRoomEventNotices.h"
#include "platform/base/Json.h"

namespace {

using T = ZunoDanmakuCommandTranslator;
using PacketType = ZunoDanmakuV1Decoder::PacketType;
using Events = std::vector<ZunoRoomEvent>;
using base::Value;

// A body that fails to parse becomes a null Value rather than an error, so a bad literal shows up
// as a failed comparison or a failed dictionary check.
Value parse(const std::string& text) {
  return base::Json::parse(text).value_or(Value());
}

// What a socket posts for the events, in order.
std::vector<ZunoDanmakuNotice> notices(const Events& events) {
  // Flattens the notices of each event in event order, so a test sees the same sequence a socket
  // would post, including two or three notices from one event.
  std::vector<ZunoDanmakuNotice> out;
  for (const auto& event : events)
    for (auto& notice : ZunoRoomEventNotices(event))
      out.push_back(std::move(notice));
  return out;
}

std::vector<std::string> names(const Events& events) {
  std::vector<std::string> out;
  for (const auto& n : notices(events))
    out.push_back(n.name);
  return out;
}

// Copies every char as a byte; bodies built with an explicit length keep their embedded zero
// bytes.
std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// A comment message whose info holds parameters, text, sender and a fourth medal array. The
// translator's text uses only the first three: the parameters become one comma-joined string such
// as "0,1,25,16777215,1767225600,-1,0,c0ffee,0", and the medal is dropped.
const char* kDanmu =
    R"({"cmd":"DANMU_MSG","info":[[0,1,25,16777215,1767225600,-1,0,"c0ffee",0],"nice",)"
    R"([1001,"viewer",0,0,0,10000,1,""],[12,"medal"]]})";

TEST(DanmakuCommandTranslatorTest, SecondVersionCommandsInTableOrder) {
  // Each case builds its expected events from the same message, so an expected event wraps exactly
  // what the translator was given.
  struct Case {
    std::string cmd;
    Events (*typed)(const Value& message);
    std::vector<std::string> expected;
  } cases[] = {
      {"SEND_GIFT",
       [](const Value& m) -> Events { return {ZunoGiftMessage{m}}; },
       {ZunoLiveDidReceiveGiftNotification, ZunoLiveDidReceiveMessageNotification}},
      {"WELCOME",
       [](const Value& m) -> Events { return {ZunoWelcomeMessage{m}}; },
       {ZunoLiveLordEnterNotification, ZunoLiveDidReceiveMessageNotification}},
      {"END",
       [](const Value& m) -> Events { return {ZunoPlayingEnd{{m}}}; },
       {ZunoMediaPlayerEndLiveNotification}},
      {"CLOSE",
       [](const Value& m) -> Events { return {ZunoPlayingEnd{{m}}}; },
       {ZunoMediaPlayerEndLiveNotification}},
      {"BLOCK",
       [](const Value& m) -> Events { return {ZunoPlayingEnd{{m}}}; },
       {ZunoMediaPlayerEndLiveNotification}},
      {"PREPARING",
       [](const Value& m) -> Events { return {ZunoWebLiveRoomCutOff{{m}}}; },
       {ZunoWebLiveRoomCutOffNotification}},
      {"CUT_OFF",
       [](const Value& m) -> Events { return {ZunoCuttingOff{{m}}}; },
       {ZunoMediaPlayerCutOffNotification}},
      {"ROOM_LOCK",
       [](const Value& m) -> Events { return {ZunoLockingRoom{{m}}}; },
       {ZunoLiveLockRoomNotification}},
      {"SYS_MSG", [](const Value&) -> Events { return {}; }, {}},
      {"", [](const Value&) -> Events { return {}; }, {}},
  };
  // Every message carries msg and data, so a command that keeps only part of it would fail the
  // user info check. SYS_MSG and an empty cmd must yield no events and no notices.
  for (const auto& c : cases) {
    Value message = Value::dictionary(
        {{"cmd", c.cmd}, {"msg", "why"}, {"data", Value::dictionary({{"n", 1}})}});
    // The last argument is the room id; it only reaches comment events, which none of these cases
    // produce.
    auto events = T::command(T::Version::Second, message, 7);
    EXPECT_EQ(events, c.typed(message)) << c.cmd;
    EXPECT_EQ(names(events), c.expected) << c.cmd;
    // Each notice's user info is the whole message, not its data.
    for (const auto& n : notices(events))
      EXPECT_EQ(n.userInfo, message) << c.cmd;
  }
}

// The whole message an event carries, if it carries one for the pages.
struct MessageOf {
  const base::SharedValue* operator()(const ZunoGiftMessage& e) const { return &e.message; }
  const base::SharedValue* operator()(const ZunoWelcomeMessage& e) const { return &e.message; }
  const base::SharedValue* operator()(const ZunoCommentMessage& e) const { return &e.message; }
  // Any other event type carries no whole message and yields nullptr, which fails the assertion
  // below.
  const base::SharedValue* operator()(const auto&) const { return nullptr; }
};

// A gift, a welcome or a comment goes to the room and into two notices: all three read the one
// parsed message instead of a copy each.
TEST(DanmakuCommandTranslatorTest, AMessageIsParsedOnceAndSharedByItsEventAndNotices) {
  const std::string bodies[] = {
      R"({"cmd":"SEND_GIFT","data":{"giftName":"flower","num":3,"uname":"fan"}})",
      R"({"cmd":"WELCOME","data":{"uid":3003,"uname":"lord","vip":1}})",
      kDanmu,
  };
  // For the comment body the overlay comes first and the message event last, so the shared message
  // is looked up with back() for all three bodies.
  for (const auto& body : bodies) {
    const auto events =
        T::secondVersionFrame(ZunoDanmakuV2Decoder::kOpCommand,
                              reinterpret_cast<const uint8_t*>(body.data()), body.size(), 7);
    ASSERT_FALSE(events.empty()) << body;
    const base::SharedValue* message = std::visit(MessageOf{}, events.back());
    // Requires the message to be held in shared storage; the loop below compares handles, not
    // contents, so a copy with equal contents would still fail.
    ASSERT_TRUE(message && message->shared()) << body;
    // The shared value must still equal a fresh parse of the same body.
    EXPECT_EQ(message->get(), parse(body));
    const auto posted = ZunoRoomEventNotices(events.back());
    ASSERT_EQ(posted.size(), 2u) << body;
    for (const auto& notice : posted)
      EXPECT_EQ(notice.userInfo.shared(), message->shared()) << body << " " << notice.name;
  }
}

TEST(DanmakuCommandTranslatorTest, RoomCommandsCarryTheServersTextForTheRoom) {
  // The room text is the server's msg: a string is kept, a number is written as its text ("12"),
  // and a missing msg gives "".
  const std::pair<Value, std::string> cases[] = {
      {Value::dictionary({{"cmd", "CUT_OFF"}, {"msg", "违规"}}), "违规"},
      {Value::dictionary({{"cmd", "CUT_OFF"}, {"msg", 12}}), "12"},
      {Value::dictionary({{"cmd", "CUT_OFF"}}), ""},
  };
  for (const auto& [message, msg] : cases) {
    auto events = T::command(T::Version::Second, message, 7);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<ZunoCuttingOff>(events[0]));
    EXPECT_EQ(std::get<ZunoCuttingOff>(events[0]).msg(), msg);
  }
  // The first version's end carries no message at all, so no text either.
  EXPECT_EQ(ZunoPlayingEnd{}.msg(), "");
}

// In the first version PREPARING, END, CLOSE, BLOCK and ROOM_LOCK all collapse into one
// end-of-live event. CUT_OFF, SEND_GIFT and WELCOME give nothing, unlike the second version, where
// each has its own event.
TEST(DanmakuCommandTranslatorTest, FirstVersionCommands) {
  struct Case {
    std::string cmd;
    bool endsLive;
  } cases[] = {{"PREPARING", true}, {"END", true},      {"CLOSE", true},      {"BLOCK", true},
               {"ROOM_LOCK", true}, {"CUT_OFF", false}, {"SEND_GIFT", false}, {"WELCOME", false}};
  for (const auto& c : cases) {
    auto events = T::command(T::Version::First, Value::dictionary({{"cmd", c.cmd}}), 7);
    if (c.endsLive) {
      EXPECT_EQ(events, (Events{ZunoPlayingEnd{}})) << c.cmd;
      auto posted = notices(events);
      ASSERT_EQ(posted.size(), 1u) << c.cmd;
      EXPECT_EQ(posted[0].name, ZunoMediaPlayerEndLiveNotification);
      // With no message behind the first version's end event, its notice's user info is null.
      EXPECT_TRUE(posted[0].userInfo->isNull());
    } else {
      EXPECT_TRUE(events.empty()) << c.cmd;
    }
  }
}

TEST(DanmakuCommandTranslatorTest, CommentPostsTextThenDictionaryThenMessage) {
  Value message = parse(kDanmu);
  // A room id above 2^32 checks that the cid is kept as a 64-bit integer and not truncated on its
  // way into the notice.
  int64_t room = 5000000000;  // beyond 32 bits
  const std::string text =
      R"(["0,1,25,16777215,1767225600,-1,0,c0ffee,0","nice",[1001,"viewer",0,0,0,10000,1,""]])";
  // The second version yields an overlay comment plus the whole message. These post three notices,
  // in order: the text, the dictionary, then the message.
  auto secondEvents = T::command(T::Version::Second, message, room);
  EXPECT_EQ(secondEvents, (Events{ZunoOverlayComment{room, text}, ZunoCommentMessage{message}}));
  ASSERT_EQ(names(secondEvents), (std::vector<std::string>{ZunoReceiveDanmakuNotification,
                                                           ZunoLiveReceiveDanmuDicNotification,
                                                           ZunoLiveDidReceiveMessageNotification}));
  auto second = notices(secondEvents);
  // The cid and danmaku keys of the first notice are read back as typed values, not as text.
  EXPECT_EQ(second[0].userInfo["cid"].intValue(), room);
  EXPECT_EQ(second[0].userInfo["danmaku"].string(), text);
  EXPECT_EQ(second[1].userInfo, message);
  EXPECT_EQ(second[2].userInfo, message);

  // The first version yields only the overlay comment, so its dictionary and message notices are
  // never posted.
  auto firstEvents = T::command(T::Version::First, message, room);
  EXPECT_EQ(firstEvents, (Events{ZunoOverlayComment{room, text}}));
  auto first = notices(firstEvents);
  ASSERT_EQ(names(firstEvents), (std::vector<std::string>{ZunoReceiveDanmakuNotification}));
  EXPECT_EQ(first[0].userInfo["cid"].intValue(), room);
}

TEST(DanmakuCommandTranslatorTest, CommentTextSurvivesQuotesBackslashesAndControls) {
  std::string text = "say \"hi\" \\o/ \x01\n\ttab 中文";
  std::string name = "a\"b\\c";
  // 9007199254740993 is 2^53+1, which a double cannot hold, so the comparison below fails if the
  // sender id passes through a floating-point value.
  Value info =
      Value::array({Value::array({0, 1, 25}), text, Value::array({9007199254740993LL, name})});
  // The result is optional; an empty result means the info was not usable.
  auto written = T::commentArrayText(info);
  ASSERT_TRUE(written);
  auto back = base::Json::parse(*written);
  ASSERT_TRUE(back) << *written;
  // Array parameters are joined with commas into one string, with no brackets.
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
    // Both versions drop the whole comment; neither posts a partial overlay.
    EXPECT_TRUE(T::command(T::Version::Second, message, 1).empty()) << c.what;
    EXPECT_TRUE(T::command(T::Version::First, message, 1).empty()) << c.what;
  }
  // A number as the comment or the name is written as its text.
  auto written = T::commentArrayText(parse(R"([[1.5,true],42,[1,7,"x"]])"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, R"(["1.5,1","42",[1,"7","x"]])");
}

// A body that names two commands (a key given twice) is neither of them.
TEST(DanmakuCommandTranslatorTest, CommandBodiesThatAreNotCommandsAreDropped) {
  // The rejected bodies are: empty, not JSON, an array, a numeric cmd, no cmd, a bare string, a
  // truncated object, an object with an invalid byte, and an object whose cmd key appears twice.
  for (const char* body : {"", "not json", "[1,2]", R"({"cmd":5})", R"({"msg":"x"})", "\"END\"",
                           "{\"cmd\":\"END\"", "{\"cmd\":\"END\"\xff}",
                           R"({"cmd":"DANMU_MSG","info":[[],"hi",[1,"a"]],"cmd":"CUT_OFF"})"}) {
    auto b = bytes(body);
    EXPECT_FALSE(T::parseCommand(b.data(), b.size())) << body;
    // The frame path must give no events for these bodies either, not only the parser.
    EXPECT_TRUE(T::secondVersionFrame(5, b.data(), b.size(), 1).empty()) << body;
  }
}

TEST(DanmakuCommandTranslatorTest, ViewerCounts) {
  // The first four bytes read big-endian as signed give 0xFFFFFFFE = -2. The trailing 0x99 is
  // ignored.
  std::vector<uint8_t> body = {0xFF, 0xFF, 0xFF, 0xFE, 0x99};
  auto secondEvents = T::secondVersionFrame(3, body.data(), body.size(), 1);
  EXPECT_EQ(secondEvents, (Events{ZunoViewerCount{-2}}));
  auto second = notices(secondEvents);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].name, ZunoRoomOnlineChangeNotification);
  EXPECT_EQ(second[0].userInfo, Value::dictionary({{"count", -2}}));
  // Three bytes cannot hold the four-byte count, so the frame yields nothing.
  EXPECT_TRUE(T::secondVersionFrame(3, body.data(), 3, 1).empty());

  // The bytes after the two-byte type decode to 42 (0x2A).
  std::vector<uint8_t> packet = {0x00, 0x01, 0x00, 0x00, 0x00, 0x2A};
  auto firstEvents =
      T::firstVersionPacket(PacketType::ViewerCount, packet.data(), packet.size(), 1);
  EXPECT_EQ(firstEvents, (Events{ZunoViewerCount{42}}));
  auto first = notices(firstEvents);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].userInfo["count"].intValue(), 42);
}

TEST(DanmakuCommandTranslatorTest, FirstVersionPlainTextAndCommands) {
  // The two-byte length counts the four header bytes: 0x000B = 11 = 4 + 7 bytes of "comment".
  auto text = bytes(std::string("\x00\x02\x00\x0B", 4) + "comment");
  auto events = T::firstVersionPacket(PacketType::Comment, text.data(), text.size(), 1000);
  EXPECT_EQ(events, (Events{ZunoOverlayComment{1000, "comment"}}));
  auto posted = notices(events);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ZunoReceiveDanmakuNotification);
  EXPECT_EQ(posted[0].userInfo["danmaku"].string(), "comment");
  EXPECT_EQ(posted[0].userInfo["cid"].intValue(), 1000);

  // 0xC3 must be followed by a continuation byte and 0x28 is not one, so the text is invalid UTF-8
  // and the packet yields nothing. The length is 6 = 4 + 2.
  auto badUtf8 = bytes(std::string("\x00\x02\x00\x06\xC3\x28", 6));
  EXPECT_TRUE(
      T::firstVersionPacket(PacketType::Comment, badUtf8.data(), badUtf8.size(), 1).empty());

  std::string json = R"({"cmd":"ROOM_LOCK","msg":"locked"})";
  // The low length byte is json.size() + 4 = 38. This single-byte form only works while the body
  // stays under 252 bytes.
  auto command = bytes(std::string("\x00\x04", 2) + char(0) + char(json.size() + 4) + json);
  auto ended = T::firstVersionPacket(PacketType::Command, command.data(), command.size(), 1);
  // The first version's end event drops the server's "locked" text.
  EXPECT_EQ(ended, (Events{ZunoPlayingEnd{}}));
  EXPECT_EQ(names(ended), (std::vector<std::string>{ZunoMediaPlayerEndLiveNotification}));

  // Types that carry nothing the client reads, and the client's own.
  for (uint16_t type : {0, 3, 5, 6, 7, 8, 16, 17, 0x0101, 0x0102}) {
    EXPECT_TRUE(
        T::firstVersionPacket(static_cast<PacketType>(type), command.data(), command.size(), 1)
            .empty())
        << type;
  }
}

// `piece` written `count` times over.
std::string repeatedText(const std::string& piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i)
    out += piece;
  return out;
}

// No message of the site's carries a text of more than a few dozen characters or a list of
// more than a few items: a longer text keeps its first 100 characters and a longer list its
// first 64 items, both as the message is read, so that nothing after the decoder holds,
// measures or lays out more. Texts are cut between characters, never inside one.
TEST(DanmakuCommandTranslatorTest, WhatAMessageHoldsIsBoundedAsItIsRead) {
  // 5000 three-byte characters are cut to 100 characters, that is 300 bytes.
  const std::string longText = repeatedText("测", 5000);
  const std::string keptText = repeatedText("测", 100);
  // Four-byte characters check that the cut counts characters, not bytes or UTF-16 units.
  const std::string longName = repeatedText("😀", 300);
  const std::string keptName = repeatedText("😀", 100);
  // Nine parameters plus 1000 pushed zeros make 1009 items, which must come back as 64.
  Value parameters = Value::array({0, 1, 25, 16777215, 1767225600, -1, 0, "c0ffee", 0});
  for (int i = 0; i < 1000; ++i)
    parameters.push(Value(0));
  const std::string comment = base::Json::write(Value::dictionary(
      {{"cmd", "DANMU_MSG"},
       {"info", Value::array({parameters, longText,
                              Value::array({1001, longName, 0, 0, 0, 10000, 1, ""})})}}));
  auto events =
      T::secondVersionFrame(ZunoDanmakuV2Decoder::kOpCommand,
                            reinterpret_cast<const uint8_t*>(comment.data()), comment.size(), 7);
  // The oversized comment still yields the overlay and the message; the limits shorten values but
  // do not reject the message.
  ASSERT_EQ(events.size(), 2u);
  const Value& info = std::get<ZunoCommentMessage>(events[1]).message["info"];
  EXPECT_EQ(info[0].size(), 64u);
  EXPECT_EQ(info[1].string(), keptText);
  EXPECT_EQ(info[2][1].string(), keptName);
  // The overlay text is built from values already cut, so it repeats the same 100-character text
  // and name.
  auto shown = base::Json::parse(std::get<ZunoOverlayComment>(events[0]).danmaku);
  ASSERT_TRUE(shown);
  EXPECT_EQ((*shown)[1].string(), keptText);
  EXPECT_EQ((*shown)[2][1].string(), keptName);

  const std::string gift =
      R"({"cmd":"SEND_GIFT","data":{"uname":"a","giftName":")" + longText + R"(","num":1}})";
  auto gifts = T::secondVersionFrame(ZunoDanmakuV2Decoder::kOpCommand,
                                     reinterpret_cast<const uint8_t*>(gift.data()), gift.size(), 7);
  ASSERT_EQ(gifts.size(), 1u);
  EXPECT_EQ(std::get<ZunoGiftMessage>(gifts[0]).message["data"]["giftName"].string(), keptText);

  // The name is 300 four-byte characters, 1200 bytes. The length 1204 is split big-endian into
  // 1204 >> 8 = 4 and 1204 & 0xFF = 180.
  auto plain = bytes(std::string("\x00\x02", 2) + char((longName.size() + 4) >> 8) +
                     char((longName.size() + 4) & 0xFF) + longName);
  EXPECT_EQ(T::firstVersionPacket(PacketType::Comment, plain.data(), plain.size(), 7),
            (Events{ZunoOverlayComment{7, keptName}}));
}

// The cut falls at exactly 100 characters, however many bytes each takes: a text of 100 is
// kept whole, one of 101 loses its last character.
TEST(DanmakuCommandTranslatorTest, ACommentAndAGiftNameKeepAtMostAHundredCharacters) {
  struct LengthCase {
    const char* piece;
    size_t sent;
    size_t kept;
  };
  // The cases put the limit on each side: 99 and 100 are kept whole, while 101 and 5000 keep 100,
  // for one-, three- and four-byte characters alike.
  const std::vector<LengthCase> cases = {
      {"x", 99, 99},    {"x", 100, 100}, {"x", 101, 100}, {"测", 100, 100},
      {"测", 101, 100}, {"😀", 100, 100}, {"😀", 101, 100}, {"😀", 5000, 100},
  };
  for (const auto& c : cases) {
    // Labels each failure with the piece and count, since one loop runs both the comment and the
    // gift checks.
    SCOPED_TRACE(std::string(c.piece) + " x" + std::to_string(c.sent));
    const std::string text = repeatedText(c.piece, c.sent);
    const std::string comment = base::Json::write(Value::dictionary(
        {{"cmd", "DANMU_MSG"},
         {"info", Value::array({Value::array({0, 1, 25, 16777215, 1767225600, -1, 0, "c0ffee"}),
                                text, Value::array({1001, "v", 0, 0, 0, 10000, 1, ""})})}}));
    auto events =
        T::secondVersionFrame(ZunoDanmakuV2Decoder::kOpCommand,
                              reinterpret_cast<const uint8_t*>(comment.data()), comment.size(), 7);
    ASSERT_EQ(events.size(), 2u);
    // The comment's text is cut in the stored message itself, not only in the overlay.
    EXPECT_EQ(std::get<ZunoCommentMessage>(events[1]).message["info"][1].string(),
              repeatedText(c.piece, c.kept));

    const std::string gift = base::Json::write(Value::dictionary(
        {{"cmd", "SEND_GIFT"},
         {"data", Value::dictionary({{"uname", "a"}, {"giftName", text}, {"num", 1}})}}));
    auto gifts =
        T::secondVersionFrame(ZunoDanmakuV2Decoder::kOpCommand,
                              reinterpret_cast<const uint8_t*>(gift.data()), gift.size(), 7);
    ASSERT_EQ(gifts.size(), 1u);
    // A gift name follows the same 100-character limit as a comment text.
    EXPECT_EQ(std::get<ZunoGiftMessage>(gifts[0]).message["data"]["giftName"].string(),
              repeatedText(c.piece, c.kept));
  }
}

}  // namespace
