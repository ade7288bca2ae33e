// JSON throughput on a reply shaped like the live site's room replies: an envelope with a
// code and message around room fields and lists of viewers, gifts and comments, about 20 KB.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Json.h"

namespace {

// Builds the reply once from fixed data: 40 gifts, 80 ranking entries with a nested medal object
// each, and 40 comments whose text holds an escaped quote and backslash, so parsing also runs
// string escapes; it mixes integers, floats, booleans, null and UTF-8 text.
std::string roomLikeReply() {
  nlohmann::json data;
  data["room_id"] = 23058;
  data["title"] = "晚间直播 · evening stream";
  data["uname"] = "主播小明";
  data["face"] = "https://static.example.com/face/7d1b5e8f0c.jpg";
  data["fans_num"] = 104857;
  data["rcost"] = 98765.5;
  data["is_probation"] = false;
  data["cmt"] = "livecmt-2.example.com";
  data["cmt_port"] = 2243;
  nlohmann::json gifts = nlohmann::json::array();
  for (int i = 0; i < 40; ++i) {
    gifts.push_back({{"id", 1000 + i},
                     {"name", "礼物" + std::to_string(i)},
                     {"price", 100 * (i + 1)},
                     {"img", "https://static.example.com/gift/" + std::to_string(i) + ".gif"},
                     {"combo", i % 3 == 0}});
  }
  data["gifts"] = gifts;
  nlohmann::json rank = nlohmann::json::array();
  for (int i = 0; i < 80; ++i) {
    rank.push_back({{"uid", 3000000 + i * 17},
                    {"uname", "观众_" + std::to_string(i)},
                    {"score", 12345.25 - i},
                    {"medal", {{"name", "粉丝"}, {"level", i % 20}, {"color", 16752445}}},
                    {"is_vip", i % 2 == 1}});
  }
  data["rank"] = rank;
  nlohmann::json comments = nlohmann::json::array();
  for (int i = 0; i < 40; ++i) {
    comments.push_back({{"text", "这是第" + std::to_string(i) + "条弹幕 \"quoted\" \\ ok"},
                        {"uid", 4000 + i},
                        {"nickname", "user" + std::to_string(i)},
                        {"timeline", "2026-01-01 20:00:" + std::to_string(10 + i)},
                        {"isadmin", 0},
                        {"vip", nullptr}});
  }
  data["comments"] = comments;
  nlohmann::json reply = {{"code", 0}, {"msg", "ok"}, {"message", "ok"}, {"data", data}};
  return reply.dump();
}

// Built on the first call and shared by every benchmark below, so building the reply is never
// timed and all three measure the same bytes.
const std::string& reply() {
  static const std::string text = roomLikeReply();
  return text;
}

void BM_JsonParseToValue(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) {
    // DoNotOptimize keeps the parsed value alive so the parse cannot be dropped as unused.
    auto value = base::Json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  // Bytes processed are iterations times the reply's length, which the framework turns into a
  // per-second throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  // The reply's size is reported so the throughput can be read against a known input.
  state.counters["reply_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonParseToValue);

// The library's own tree, for comparison with the Value builder above.
void BM_JsonParseNlohmann(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseNlohmann);

void BM_JsonWriteCompact(benchmark::State& state) {
  const std::string& text = reply();
  // Parsed once outside the timed loop, so only writing the value is measured.
  const base::Value value = *base::Json::parse(text);
  for (auto _ : state) {
    auto out = base::Json::write(value);
    benchmark::DoNotOptimize(out);
  }
  // Counted on the input text's length, not on the written output, so the figure lines up with the
  // two parse benchmarks.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonWriteCompact);

}  // namespace
