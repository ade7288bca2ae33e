/*
 * Checks, without any network, how reply text becomes models. It covers ZunoApi::roomMetaFromReply
 * on good, empty and malformed bodies, and ZunoLiveApi::nodeFromReply on push addresses. It also
 * covers mapFromValue on several reply models for nulls, renamed keys, nested lists and wrong
 * kinds. The parse helper records a test failure when its text is not JSON.
 */
#include <gtest/gtest.h>

#include "model/ZunoLiveAppRoom.h"
#include "model/ZunoLiveDanmuConfig.h"
#include "model/ZunoLiveFansRank.h"
#include "model/ZunoLiveHistoryMsg.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoUserModel.h"
#include "platform/base/Json.h"
#include "service/ZunoApi.h"
#include "service/ZunoLiveApi.h"

namespace {

base::Value parse(std::string_view text) {
  auto value = base::Json::parse(text);
  EXPECT_TRUE(value) << text;
  // value_or keeps the test running with a null Value after the failure is recorded.
  return value.value_or(base::Value());
}

TEST(RoomMetaTest, FillsTheItemFromData) {
  // Numbers in the reply come out as texts in the item (room_id 5201 becomes "5201"), and
  // cmt_port_goim lands in cmtPort.
  auto meta = ZunoApi::roomMetaFromReply(R"({"code":0,"data":{
      "room_id":5201,"title":"t","mid":"9","online":12,"status":"LIVE","cmt":"10.0.0.1",
      "cmt_port_goim":2243,"create_at":"2020","uname":"u",
      "meta":{"description":"&lt;b&gt;hi&lt;/b&gt;<br>&amp;x","tag":["a","b"]},
      "schedule":{"cid":17}}})");
  ASSERT_TRUE(meta);
  ASSERT_TRUE(meta->liveItem);
  EXPECT_EQ(meta->liveItem->room_id, "5201");
  EXPECT_EQ(meta->liveItem->cmt, "10.0.0.1");
  EXPECT_EQ(meta->liveItem->cmtPort, "2243");
  EXPECT_EQ(meta->liveItem->online, "12");
  EXPECT_EQ(meta->liveItem->mid, "9");
  // Fields absent from the reply, such as vip and cover, stay empty rather than taking a default.
  EXPECT_FALSE(meta->liveItem->vip);
  EXPECT_FALSE(meta->liveItem->cover);
  // Entities are decoded first, so encoded tags are removed as tags too.
  EXPECT_EQ(meta->vdescription, "hi\r\n&x");
  // taglist keeps the tag array as a JSON value instead of converting it.
  EXPECT_EQ(meta->taglist, parse(R"(["a","b"])"));
  // cid is read from the nested schedule object and turned into text.
  EXPECT_EQ(meta->cid, "17");
}

TEST(RoomMetaTest, ReplyWithoutDataGivesAnEmptyItem) {
  auto meta = ZunoApi::roomMetaFromReply(R"({"code":0})");
  ASSERT_TRUE(meta);
  ASSERT_TRUE(meta->liveItem);
  EXPECT_FALSE(meta->liveItem->room_id);
  EXPECT_FALSE(meta->vdescription);
}

TEST(RoomMetaTest, BodyThatIsNotAJsonObjectGivesAModelWithAnEmptyItem) {
  // Each body fails in its own way: empty, HTML, a JSON array, a JSON string, and JSON cut off
  // mid-object. Each still yields a model whose item exists but holds nothing.
  for (const char* body : {"", "<html>502</html>", "[1]", "\"text\"", "{\"data\":"}) {
    SCOPED_TRACE(body);
    auto meta = ZunoApi::roomMetaFromReply(body);
    ASSERT_TRUE(meta);
    ASSERT_TRUE(meta->liveItem);
    EXPECT_FALSE(meta->liveItem->room_id);
    EXPECT_FALSE(meta->liveItem->cmt);
    EXPECT_FALSE(meta->vdescription);
    EXPECT_FALSE(meta->cid);
    EXPECT_TRUE(meta->taglist.isNull());
  }
}

TEST(PushUrlTest, TheNodeIsTheReplyWithoutBlanksWhenThePublisherCanUseIt) {
  struct Case {
    std::string reply;
    std::optional<std::string> node;
  };
  // none lets the table below write std::nullopt briefly where no node is expected.
  const std::nullopt_t none = std::nullopt;
  // nodeFromReply drops every blank, tab and line break wherever it stands, then accepts the
  // result only as an rtmp or rtmps address the publisher can carry. An http address, a port over
  // 65535, an empty path part, a user part, a control byte or an overlong stream gives nullopt.
  const Case cases[] = {
      {"rtmp://1.2.3.4/live/key?node=1", "rtmp://1.2.3.4/live/key?node=1"},
      {"  rtmps://edge.example/live/key\r\n", "rtmps://edge.example/live/key"},
      {"", none},
      {" \t\r\n", none},
      {"http://evil/x", none},
      // Blanks, tabs and line breaks go wherever they stand.
      {" \trtmp://1.2.3.4/live/k\r\ney?node=1 \r\n", "rtmp://1.2.3.4/live/key?node=1"},
      {" rtmp://1.2.3.4/ live/k\tey", "rtmp://1.2.3.4/live/key"},
      {"rtmp://1.2.3.4/live/demo-stream-key OK", "rtmp://1.2.3.4/live/demo-stream-keyOK"},
      // What the publisher cannot carry: a port beyond 65535, a stream beyond its buffers.
      {"rtmp://1.2.3.4:99999/live/key", none},
      {"rtmp://1.2.3.4/live/" + std::string(2020, 'k'), none},
      {"rtmp://1.2.3.4/live/" + std::string(2020, ' ') + "key", "rtmp://1.2.3.4/live/key"},
      {"rtmp://127.0.0.1:1/", none},
      {"rtmp://127.0.0.1:1", none},
      {"rtmp://127.0.0.1:1/live", none},
      {"rtmp://127.0.0.1:1/live/", none},
      {"rtmp://127.0.0.1:1//key", none},
      {"rtmp://127.0.0.1:1/live?key=1/2", none},
      {"rtmp://a/b rtmp://c/d", none},
      {"rtmp:///nohost", none},
      {"rtmp://user@host/x", none},
      {std::string("rtmp://h/\x01x"), none},
      {"rtmp://h/" + std::string(100000, 'a'), none},
      {"<html>error</html>", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 60));
    EXPECT_EQ(ZunoLiveApi::nodeFromReply(c.reply), c.node);
  }
}

// A JSON null leaves the preset fansNum of 7 untouched. Texts map into numbers and numbers into
// texts: "5201" becomes 5201, 3560 becomes "3560", and istry 1 becomes true.
TEST(ReplyModelTest, RoomInfoKeepsFieldsForNullAndTakesTexts) {
  ZunoLiveRoomInfo info;
  info.fansNum = 7;
  ASSERT_TRUE(info.mapFromValue(parse(R"({"roomId":"5201","fansNum":null,"istry":1,
      "end_day":-3,"title":"t","rcost":3560,"medal_status":"1"})")));
  EXPECT_EQ(info.roomId, 5201);
  EXPECT_EQ(info.fansNum, 7);
  EXPECT_TRUE(info.istry);
  EXPECT_EQ(info.end_day, -3);
  EXPECT_EQ(info.rcost, "3560");
}

TEST(ReplyModelTest, AppRoomMapsNestedModelsAndRenamedKeys) {
  ZunoLiveAppRoom room;
  // ignore_gift is the key read into the ignoregift field; the literal ignoregift key, with id 99,
  // is not.
  ASSERT_TRUE(room.mapFromValue(parse(R"({"room_id":1,"ignore_gift":[{"id":3,"num":10}],
      "ignoregift":[{"id":99,"num":1}],
      "roomgifts":[{"id":1,"name":"g","coin_type":{"gold":"1","silver":"0"}}],
      "meta":{"description":"d","tag":["x"]},
      "recommend":[{"owner":{"mid":7,"name":"n"},"cover":{"src":"s"},"room_id":7}]})")));
  // One entry with gift id 3 shows the renamed key won. A gift's id lands in gift_id, and meta's
  // description lands in live_description.
  ASSERT_EQ(room.ignoregift.size(), 1u);
  EXPECT_EQ(room.ignoregift[0]->gift_id, 3);
  ASSERT_EQ(room.roomgifts.size(), 1u);
  EXPECT_EQ(room.roomgifts[0]->gift_id, 1);
  EXPECT_EQ(room.roomgifts[0]->coin_type->gold, "1");
  ASSERT_TRUE(room.meta);
  EXPECT_EQ(room.meta->live_description, "d");
  // A key absent from the reply leaves its list empty rather than failing the mapping.
  EXPECT_TRUE(room.toplist.empty());
  EXPECT_EQ(room.recommend[0]->owner->mid, 7);
  EXPECT_EQ(room.recommend[0]->cover->src, "s");
}

TEST(ReplyModelTest, WrongKindsFailTheMapping) {
  ZunoLiveFansRank rank;
  // A list given as an object makes the whole mapping fail.
  EXPECT_FALSE(rank.mapFromValue(parse(R"({"list":{"a":1}})")));
  ZunoLiveHistoryMsg history;
  // Arrays mixing numbers and texts, such as medal, still map and keep all five entries.
  ASSERT_TRUE(history.mapFromValue(parse(R"({"room":[{"text":"hi","uid":3,
      "medal":[5,"m","r",1,255],"user_level":[12,0,150]}],"admin":[]})")));
  ASSERT_EQ(history.room.size(), 1u);
  EXPECT_EQ(history.room[0]->medal.size(), 5u);
}

TEST(ReplyModelTest, DanmuConfigStartsAtZeroAndHasDefaults) {
  ZunoLiveDanmuConfig config;
  // Mapping starts from zeroes, not from defaultConfig, so a field absent from the reply stays 0.
  ASSERT_TRUE(config.mapFromValue(parse(R"({"max_delay":3000})")));
  EXPECT_EQ(config.refresh_row_factor, 0.0f);
  EXPECT_EQ(config.max_delay, 3000);
  ZunoLiveDanmuConfig defaults = ZunoLiveDanmuConfig::defaultConfig();
  EXPECT_FLOAT_EQ(defaults.refresh_row_factor, 0.25f);
  EXPECT_EQ(defaults.refresh_rate, 100);
  EXPECT_EQ(defaults.max_delay, 5000);
}

TEST(ReplyModelTest, UserModelKeepsNullIdentificationAtZero) {
  ZunoUserModel user;
  // A null identification stays 0, and level_info stays a raw Value that can be indexed by name.
  ASSERT_TRUE(user.mapFromValue(parse(R"({"code":0,"mid":"5","telephone":"138",
      "identification":null,"level_info":{"current_level":3},"pendant":{}})")));
  EXPECT_EQ(user.identification, 0);
  EXPECT_EQ(user.telephone, "138");
  EXPECT_EQ(user.level_info["current_level"].intValue(), 3);
}

}  // namespace
