// Peak memory of the whole app in a real run: the castnova program walking the main road
// headless (registration, login, a portrait and a landscape broadcast with every panel and
// the tab panel's rankings, the user centre), against the site simulator with its viewer crowd
// and a local nginx ingest, as `scripts/run --headless` runs it. The simulator runs in this
// process, so that each case can answer the rooms' text routes with very long texts that are
// within every limit the app sets, on every request of the run; the app runs in a process of
// its own, whose largest resident set (VmHWM) and resident set at its end (VmRSS, last seen
// before it exited) are read from /proc while it walks.
//
//   case                                                           reply
//   0  the baseline: the simulator's own replies
//   1  the seven-day gift ranking with 4 names of 300,000 characters  3.6 MB
//   2  the gift ranking with every text leaf long (11 of them)         10 MB
//   3  all four text routes of the tab panel at once, long texts      14 MB
//   4  the gift ranking with 10 ZWJ chains of 100,000 characters      3.5 MB
//   5  the gift ranking with 6 names of one letter and 300,000 marks  3.6 MB
//
// Figures on the 8-core build machine (shared with other work), peak_MB / end_MB. "first" is
// before the walk let go of the reply bodies it kept of its last 64 site exchanges, "second"
// after. What was left above the baseline was the app's. Each gift reloads the seven-day
// ranking with a request of its own, so several replies are received at once: a heap profile
// of case 2 at its peak held 92 MB of reply bodies being received (each grown by doubling to
// up to twice its size) and 28 MB of texts already cut to a model's bound that still held the
// parser's buffer of the whole text; and the allocator kept what they freed, in each thread's
// arena, to the end. "third" reads a body into room of its announced size, copies a cut text
// out at its own size, lets a request's body go when its run ends, not when its blocks have
// run, and hands the memory of a large one back to the system. The second and third columns
// are of one pair of runs side by side; how many replies overlap varies from run to run (case
// 2 peaked anywhere from 370 to 540 MB before the third change, and 275 and 491 MB in two runs
// after it). Without handing memory back, the third change alone gave 616 / 616 MB for case 2
// and 288 / 264 MB for case 3: the allocator's arenas keep what the bodies leave. What is
// left of the peak is the bodies received at the same time.
//
//   case   first            second           third
//   0       142 / 141 MB     142 / 141 MB     140 / 140 MB
//   1       399 / 375 MB     175 / 150 MB     161 / 127 MB
//   2      1111 / 1086 MB    393 / 324 MB     275 / 204 MB
//   3       512 / 476 MB     308 / 308 MB     194 / 169 MB
//   4       425 / 390 MB     172 / 147 MB     158 / 153 MB
//   5       423 / 362 MB     164 / 143 MB     158 / 129 MB
//
// Not part of ctest: each case is a whole walk of about a minute and a half. peak_MB and
// end_MB are the figures; walked is 1 when the walk ended well (a case whose walk fails
// measures less road).
// Usage: app_walk_memory_bench [--benchmark_filter=...]; CASTNOVA_WALK_APP names another
// castnova program to walk with (one built before a change, for its figures).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "WalkSite.h"
#include "platform/base/Text.h"
#include "site-sim/JsonEnvelope.h"

namespace {

using json = nlohmann::ordered_json;

std::string repeated(char32_t codePoint, size_t count) {
  std::string one;
  base::Text::appendUtf8(one, codePoint);
  std::string out;
  out.reserve(one.size() * count);
  for (size_t i = 0; i < count; ++i)
    out += one;
  return out;
}

std::string zwjChain(size_t characters) {
  std::string chain;
  for (size_t i = 0; i < characters / 2; ++i) {
    base::Text::appendUtf8(chain, U'\U0001F468');
    base::Text::appendUtf8(chain, U'\u200D');
  }
  return chain;
}

json giftTop(const std::vector<std::string>& names) {
  json list = json::array();
  for (size_t i = 0; i < names.size(); ++i)
    list.push_back({{"uid", 100 + i}, {"uname", names[i]}, {"coin", 9900 - i}});
  return {{"unlogin", 0}, {"uname", "anchor"}, {"rank", 0}, {"coin", 0}, {"list", list}};
}

json opTop(const std::vector<std::string>& names) {
  const json coin = {{"src", "http://127.0.0.1/coin/1.png"}, {"height", 20}, {"width", 20}};
  json list = json::array();
  for (size_t i = 0; i < names.size(); ++i)
    list.push_back(
        {{"uname", names[i]}, {"score", 520 - i}, {"coin_url", coin}, {"coin1_url", coin}});
  return {{"unlogin", 0}, {"uname", "anchor"}, {"rank", 0}, {"score", 0}, {"list", list}};
}

// Every text of the fan-medal ranking `leaf`, the list `fans` long.
json medalRank(const std::string& leaf, int fans) {
  json list = json::array();
  for (int i = 0; i < fans; ++i)
    list.push_back({{"medal_name", leaf}, {"level", 5}, {"uname", leaf}, {"color", 0x61c05a}});
  return {{"status", 1},      {"unlogin", 0},     {"unwear", 0},
          {"uname", leaf},    {"rank", 0},        {"medal_name", leaf},
          {"medal_level", 0}, {"medal_color", 0}, {"list", list}};
}

json recentComments(const std::vector<std::string>& texts) {
  json room = json::array();
  for (size_t i = 0; i < texts.size(); ++i)
    room.push_back({{"text", texts[i]},
                    {"uid", 11 + i},
                    {"nickname", "观众" + std::to_string(i + 1)},
                    {"timeline", "2026-12-12 20:00:00"},
                    {"isadmin", 0},
                    {"vip", 0},
                    {"svip", 0},
                    {"medal", json::array()},
                    {"title", json::array()},
                    {"user_level", json::array({12, 0, 0x969696})},
                    {"rnd", 123456}});
  return {{"room", room}, {"admin", json::array()}};
}

// Answers every request of the case's routes with its long texts; the size of one round of them.
size_t scriptCase(int which, sitesim::HttpServer& http) {
  constexpr int kEvery = 100000;  // every request of the run
  size_t bytes = 0;
  auto answer = [&](const char* path, const json& data) {
    sitesim::Reply reply = sitesim::JsonEnvelope::ok(data).reply();
    bytes += reply.body.size();
    http.script("GET", path, std::move(reply), kEvery);
  };
  const std::string long300k = repeated(U'测', 300000);
  switch (which) {
    case 1:
      answer("/live/AppRoom/getGiftTop", giftTop(std::vector<std::string>(4, long300k)));
      break;
    case 2: {
      // Every text leaf long: the ranking's own name and ten givers', 10 MB.
      json top = giftTop(std::vector<std::string>(10, long300k));
      top["uname"] = long300k;
      answer("/live/AppRoom/getGiftTop", top);
      break;
    }
    case 3:
      answer("/live/AppRoom/getGiftTop", giftTop(std::vector<std::string>(4, long300k)));
      answer("/live/AppRoom/opTop", opTop(std::vector<std::string>(4, long300k)));
      answer("/live/AppRoom/medalRankList", medalRank(repeated(U'测', 150000), 4));
      answer("/live/AppRoom/msg", recentComments(std::vector<std::string>(4, long300k)));
      break;
    case 4:
      answer("/live/AppRoom/getGiftTop", giftTop(std::vector<std::string>(10, zwjChain(100000))));
      break;
    case 5:
      answer("/live/AppRoom/getGiftTop",
             giftTop(std::vector<std::string>(6, "a" + repeated(U'\u0301', 300000))));
      break;
    default:
      break;
  }
  return bytes;
}

void BM_WalkWithLongTexts(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchsupport::WalkSite site(12);
    if (!site.error().empty()) {
      state.SkipWithError(site.error().c_str());
      return;
    }
    const size_t replyBytes = scriptCase(which, site.sim().http());
    auto walk = site.walk({"--live-seconds", "2"});
    if (!walk->started()) {
      state.SkipWithError("castnova did not start");
      return;
    }
    std::atomic<bool> ended{false};
    benchsupport::ProcessSample seen;
    std::thread sampler([&] {
      while (!ended) {
        if (auto now = benchsupport::sampleProcess(walk->pid()); now.peakKilobytes > 0)
          seen = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const int status = walk->exitStatus();
    ended = true;
    sampler.join();
    const bool walked = site.walkedWell(status, "case " + std::to_string(which));
    benchsupport::countMemory(state, seen);
    state.counters["reply_MB"] = static_cast<double>(replyBytes) / (1024.0 * 1024.0);
    state.counters["walked"] = walked ? 1 : 0;
  }
}
BENCHMARK(BM_WalkWithLongTexts)
    ->ArgName("case")
    ->DenseRange(0, 5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
