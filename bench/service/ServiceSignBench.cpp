// Cost of what every signed request does before it is sent: the common parameters, the
// signature, the sorted query; and of reading a reply into a model.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Json.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoApiV2Helper.h"

namespace {

// The settings store reads from a throw-away app home, never the user's.
struct BenchHome {
  // mkdtemp replaces the X's and creates the directory. If it fails, `path` stays empty, the home
  // is left as it was, and the destructor removes nothing.
  BenchHome() {
    char pattern[] = "/tmp/castnova-bench-XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
      path = made;
      base::AppFolders::setHome(path);
    }
    // The fixed access key is set whether or not the temporary home was made.
    ZunoLiveConfig::sharedConfig().setAccessKey(std::string("0123456789abcdef0123456789abcdef"));
  }
  ~BenchHome() {
    std::error_code ignored;
    if (!path.empty())
      std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};
// As a namespace-scope object it is built before the benchmarks run and destroyed after them.
BenchHome gHome;

// The request's own parameters include spaces, an ampersand and non-ASCII text.
base::Value::Dictionary ownParams() {
  return {{"roomId", base::Value("10086")},
          {"title", base::Value("今晚 8 点 & 不见不散")},
          {"type", base::Value("1")}};
}

class RoomApi : public ZunoApiV2Base {
 public:
  std::string apiPath() const override { return "https://live.zuno.example/assistant/getRoomInfo"; }
  base::Value::Dictionary params() const override { return ownParams(); }
};

void BM_CommonParameters(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ZunoApiV2Helper::authenticationParams());
}
BENCHMARK(BM_CommonParameters);

void BM_CreateSign(benchmark::State& state) {
  base::Value::Dictionary params = ZunoApiV2Helper::authenticationParams();
  // `params[k] = v` assigns, so any own parameter that shares a key with a common one replaces it.
  for (auto& [k, v] : ownParams())
    params[k] = v;
  for (auto _ : state)
    benchmark::DoNotOptimize(ZunoApiV2Helper::createSign(params));
}
BENCHMARK(BM_CreateSign);

void BM_BuildQueryString(benchmark::State& state) {
  base::Value::Dictionary params = ZunoApiV2Helper::authenticationParams();
  for (auto& [k, v] : ownParams())
    params[k] = v;
  // The sign is added before timing begins, so the timed query is built from the full parameter
  // set, sign included.
  params["sign"] = base::Value(ZunoApiV2Helper::createSign(params));
  for (auto _ : state)
    benchmark::DoNotOptimize(ZunoApiV2Helper::buildQueryString(params));
}
BENCHMARK(BM_BuildQueryString);

// Everything a request does before sending: common parameters, merge, sign, query, request.
void BM_SignedRequestPerRequest(benchmark::State& state) {
  // A single api object is reused, and each iteration calls makeHttpRequest again on it.
  RoomApi api;
  for (auto _ : state)
    benchmark::DoNotOptimize(api.makeHttpRequest());
}
BENCHMARK(BM_SignedRequestPerRequest);

void BM_EncodeUrl(benchmark::State& state) {
  const std::string text = "今晚 8 点 & 不见不散 / rtmp://x/live?k=v";
  for (auto _ : state)
    benchmark::DoNotOptimize(ZunoApiV2Helper::encodeUrl(text));
}
BENCHMARK(BM_EncodeUrl);

class RoomInfo : public ZunoBaseModel {
 public:
  int64_t room_id = 0, mid = 0, online = 0, attention = 0, status = 0, master_level = 0;
  std::string title, cover, uname, face, create_at, cmt;
  base::Value roomgifts;
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, room_id);
    ZUNO_FIELD(f, mid);
    ZUNO_FIELD(f, online);
    ZUNO_FIELD(f, attention);
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, master_level);
    ZUNO_FIELD(f, title);
    ZUNO_FIELD(f, cover);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, face);
    ZUNO_FIELD(f, create_at);
    ZUNO_FIELD(f, cmt);
    ZUNO_FIELD(f, roomgifts);
  }
};

void BM_MapReplyModel(benchmark::State& state) {
  // The reply is parsed once outside the loop, so only the mapping is timed. "mid" arrives as a
  // JSON string although the field is int64_t, and "extra" has no field to map into.
  const base::Value data = *base::Json::parse(R"({"room_id":10086,"mid":"42","online":1234,
      "attention":99,"status":1,"master_level":12,"title":"今晚 8 点","cover":"https://i/c.jpg",
      "uname":"anchor","face":"https://i/f.jpg","create_at":"2026-01-01 00:00:00",
      "cmt":"cmt.zuno.example","roomgifts":[{"id":1,"name":"辣条"},{"id":2,"name":"flower"}],
      "extra":{"a":[1,2,3]}})");
  for (auto _ : state) {
    auto model = ZunoBaseModel::fromValue<RoomInfo>(data);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_MapReplyModel);

}  // namespace
