// Parse-and-map of a room reply of about 20 KB: the tab panel's room model ("AppRoom/index",
// JSON parse plus the reply-model mapping) and the room meta of the synchronous path; the tag
// removal of a room description made of many thousand distinct tags; and a ranking reply of
// 200,000 places read whole or kept to a page's first places as it is read.
#include <benchmark/benchmark.h>

#include <string>

#include "model/ZunoLiveAppRoom.h"
#include "model/ZunoLiveFeed.h"
#include "model/ZunoMappedClass.h"
#include "platform/base/Json.h"
#include "service/ZunoApi.h"
#include "service/ZunoLiveTabApi.h"

namespace {

// Builds the tab panel's room reply by splicing 72 gift entries and 50 recommended rooms into one
// fixed "data" object, which lands near 20 KB. BM_AppRoomParseAndMap checks for exactly 72 mapped
// gifts, so changing the count here means changing that check too.
std::string appRoomReply() {
  std::string gifts;
  for (int i = 0; i < 72; ++i) {
    // The comma goes before every item but the first, so each list built this way is valid JSON
    // with no trailing comma; the same pattern recurs in the recommend and ranking loops.
    if (i)
      gifts += ",";
    gifts += R"({"id":)" + std::to_string(i) + R"(,"name":"礼物)" + std::to_string(i) +
             R"(","price":)" + std::to_string(i * 100) +
             R"(,"coin_type":{"gold":"1","silver":"0"},"img":"http://127.0.0.1/gift/)" +
             std::to_string(i) + R"(.png","count_set":"1,10,99,520,1314"})";
  }
  std::string recommend;
  for (int i = 0; i < 50; ++i) {
    if (i)
      recommend += ",";
    recommend += R"({"owner":{"face":"http://127.0.0.1/face/)" + std::to_string(i) +
                 R"(.jpg","mid":)" + std::to_string(1000 + i) + R"(,"name":"主播)" +
                 std::to_string(i) + R"("},"cover":{"src":"http://127.0.0.1/cover/)" +
                 std::to_string(i) + R"(.jpg"},"title":"推荐直播间 )" + std::to_string(i) +
                 R"(","room_id":)" + std::to_string(7000 + i) + R"(,"online":)" +
                 std::to_string(i * 37) + "}";
  }
  // The adjacent raw string literals are joined at compile time; only the gift and recommend lists
  // are joined at run time.
  return R"({"code":0,"msg":"ok","message":"ok","data":{"room_id":5201,"title":"演示直播间",)"
         R"("cover":"http://127.0.0.1/cover/5201.jpg","mid":100001,"uname":"demo_anchor",)"
         R"("face":"f","m_face":"m","background_id":1,"attention":1280,"is_attention":0,)"
         R"("online":42,"create":1700000000,"create_at":"2023-11-14","sch_id":0,"status":"LIVE",)"
         R"("cmt":"127.0.0.1","cmt_port":2243,"cmt_port_goim":2243,"isvip":0,"opentime":0,)"
         R"("prepare":"p","isadmin":0,"master_level":7,"master_level_color":6406234,)"
         R"("roomgifts":[)" +
         gifts + R"(],"toplist":[{"name":"周星榜","type":"week_star"}],"recommend":[)" + recommend +
         R"(],"ignore_gift":[{"id":1,"num":10}],"meta":{"tag":["唱歌"],"description":"d"}}})";
}

// Repeats one snippet until the description reaches at least 19,000 bytes. The size is checked
// before each append, so the final text can pass 19,000 by up to one snippet's length.
std::string roomMetaReply() {
  std::string description;
  while (description.size() < 19000)
    description += "&lt;p&gt;欢迎来到演示直播间 &amp; 关注主播&lt;/p&gt;<br>";
  return R"({"code":0,"data":{"room_id":5201,"title":"t","cover":"c","mid":100001,)"
         R"("attention":1280,"online":42,"create":1700000000,"create_at":"2023","sch_id":88,)"
         R"("status":"LIVE","uname":"u","face":"f","cmt":"127.0.0.1","cmt_port_goim":2243,)"
         R"("meta":{"description":")" +
         description + R"(","tag":["a","b"]},"schedule":{"cid":17}}})";
}

void BM_AppRoomParseAndMap(benchmark::State& state) {
  const std::string body = appRoomReply();
  const ZunoMappedClass roomClass = ZunoMappedClass::model<ZunoLiveAppRoom>();
  {
    ZunoErrorPtr error;
    auto room = roomClass.convert((*base::Json::parse(body))["data"], &error);
    if (!room || room->modelAs<ZunoLiveAppRoom>()->roomgifts.size() != 72) {
      state.SkipWithError("the reply does not map");
      return;
    }
  }
  // Each iteration parses the text and maps it again, so both the JSON parse and the model mapping
  // fall inside the measured time.
  for (auto _ : state) {
    auto reply = base::Json::parse(body);
    ZunoErrorPtr error;
    ZunoResultPtr room = roomClass.convert((*reply)["data"], &error);
    benchmark::DoNotOptimize(room);
  }
  // Iterations times body size gives the benchmark library a byte count, from which it reports
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_AppRoomParseAndMap);

void BM_RoomMetaParseAndFill(benchmark::State& state) {
  const std::string body = roomMetaReply();
  // The same pre-check as the room model's: if the reply does not yield a meta, the run is skipped
  // rather than timed.
  if (!ZunoApi::roomMetaFromReply(body)) {
    state.SkipWithError("the reply does not parse");
    return;
  }
  for (auto _ : state) {
    auto meta = ZunoApi::roomMetaFromReply(body);
    benchmark::DoNotOptimize(meta);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_RoomMetaParseAndFill);

// Builds range(0) distinct tags of the form "<tN>x", each 4 bytes plus the digits of N. For 50,000
// tags that is 10×5 + 90×6 + 900×7 + 9,000×8 + 40,000×9 = 438,890 bytes.
void BM_RemoveHtmlOfManyTags(benchmark::State& state) {
  std::string description;
  for (int64_t i = 0; i < state.range(0); ++i)
    description += "<t" + std::to_string(i) + ">x";
  for (auto _ : state) {
    std::string text = ZunoApi::removeHTML(description);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * description.size()));
  state.counters["description_bytes"] = static_cast<double>(description.size());
}
// Two sizes, three times apart, show how the cost of tag removal grows with the number of tags.
BENCHMARK(BM_RemoveHtmlOfManyTags)->Arg(50000)->Arg(150000)->Unit(benchmark::kMillisecond);

// Coins count down from `places`, so with 200,000 places the first entry holds 200,000 coins and
// the last holds 1.
std::string rankingReply(int places) {
  std::string list;
  for (int i = 0; i < places; ++i) {
    if (i)
      list += ",";
    list += R"({"uid":)" + std::to_string(i) + R"(,"uname":"观众)" + std::to_string(i) +
            R"(","coin":)" + std::to_string(places - i) + "}";
  }
  return R"({"code":0,"data":{"unlogin":0,"uname":"u","rank":0,"coin":0,"list":[)" + list + "]}}";
}

// Arg: the entries kept of each list, 0 for all of them.
void BM_GiantRankingParseAndMap(benchmark::State& state) {
  const std::string body = rankingReply(200000);
  const ZunoMappedClass feedClass = ZunoMappedClass::model<ZunoLiveFeed>();
  base::Json::ParseOptions options;
  // maxArrayItems comes straight from the argument: 0 parses the whole list, and any other value
  // keeps only that many entries.
  options.maxArrayItems = static_cast<size_t>(state.range(0));
  // Holds the list size from the last iteration for the "kept" counter; it is 0 if the mapping
  // fails.
  size_t kept = 0;
  for (auto _ : state) {
    auto reply = base::Json::parse(body, options);
    ZunoErrorPtr error;
    ZunoResultPtr feed = feedClass.convert((*reply)["data"], &error);
    kept = feed ? feed->modelAs<ZunoLiveFeed>()->list.size() : 0;
    benchmark::DoNotOptimize(feed);
  }
  // Dividing by 1 << 20 (1,048,576) reports the reply in mebibytes.
  state.counters["reply_MB"] = static_cast<double>(body.size()) / (1 << 20);
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_GiantRankingParseAndMap)
    ->Arg(0)
    ->Arg(ZunoLiveTabApi::kMaxRankEntries)
    ->Unit(benchmark::kMillisecond);

}  // namespace
