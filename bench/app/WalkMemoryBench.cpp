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
// And replies within every bound of bytes and list lengths that hold as much as a reply may
// once read, each the route's own reply with one more member (every request of the run):
//
//   6  the room's gift catalogue with 145,000 short keys              1.6 MB
//   7  the room's data and its gift catalogue, 145,000 keys each      1.6 MB each
//   8  every /live and /account/api route at once: 60,000 keys each,  0.6 MB each
//      145,000 on the two routes whose lists run to ten thousand
//   9  the room's gift catalogue with 696 lists of 513 zeros          0.7 MB
//   10 the phone check of the registration, gzip: a text of 60 MB     60 MB unpacked
//   11 the cover upload's reply with 32,000 lists of 1,000 zeros       61 MB
//   12 the cover upload's reply with 4 million short keys              49 MB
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
// Cases 6 to 10, peak_MB: "before" reads a reply of more than a megabyte as it arrives but
// copies what it read for its check and again for a result it wraps, counts an object's member
// at 120 bytes where its tree node takes 128 and a list at its items where its capacity may be
// twice them, and holds a passport reply whole; "after" takes the reply read for its check,
// wraps the reply's own value, counts the blocks the allocator gives, keeps a list's items' room
// once it is read, and reads the passport replies as they arrive. Two runs after; the goal is
// at most half as much again as a plain walk.
//
//   case   before     after
//   0       99 MB     100, 101 MB
//   6      139 MB     106, 113 MB
//   7      167 MB     121, 120 MB
//   8      158 MB     133, 131 MB
//   9      126 MB     107, 107 MB
//   10     408 MB     100, 102 MB
//
// Cases 11 and 12, peak_MB: "before" read the cover upload's reply whole without bounds, kept a
// code given twice as its last, and counted the upload as done; "after" reads it through the
// reply reader as every other reply, which refuses it at 8 MB once read, and the screen says
// the data cannot be read: the walk ends there (walked is 0), before only its logging out.
// "before" against a plain walk of 96 - 98 MB; three runs after, in one session with three
// plain walks (case 0) of 100.9, 99.5 and 100.9 MB.
//
//   case   before             after
//   11     1,280 - 1,842 MB   101.1, 101.0, 101.3 MB
//   12       607 MB           100.3, 101.4, 100.1 MB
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
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "WalkSite.h"
#include "platform/base/Text.h"
#include "site-sim/JsonEnvelope.h"
#include "tests/support/TestSupport.h"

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

// `count` short keys ("k0":0,...) or `lists` lists of `zeros` zeros, as one member.
std::string keysMember(size_t count) {
  nlohmann::json keys = nlohmann::json::object();  // sorted: one look-up a key, not a walk
  for (size_t i = 0; i < count; ++i)
    keys["k" + std::to_string(i)] = 0;
  return "\"pad\":" + keys.dump();
}

std::string listsMember(size_t lists, size_t zeros) {
  return "\"pad\":" + json(std::vector<std::vector<int>>(lists, std::vector<int>(zeros, 0))).dump();
}

// The route's own reply (a JSON object) with `member` added at its top level.
sitesim::Reply withMember(sitesim::Reply reply, const std::string& member) {
  std::string& body = reply.body;
  const size_t last = body.find_last_not_of(" \r\n");
  if (body.empty() || body.front() != '{' || last == std::string::npos || body[last] != '}')
    return reply;
  const bool empty = body.find_first_not_of(" \r\n", 1) == last;
  body.insert(last, (empty ? "" : ",") + member);
  return reply;
}

// Adds to the replies of the routes `member` names (its member for a path, empty for none) for
// every request of the run; the size the member adds to one reply of the route at `probe`.
size_t padReplies(sitesim::HttpServer& http,
                  std::function<const std::string*(const std::string& path)> member,
                  const std::string& probe,
                  bool gzip = false) {
  http.setAround(
      [member, gzip](const sitesim::Request& request, const sitesim::HttpServer::Handler& h) {
        sitesim::Reply reply = h(request);
        if (const std::string* added = member(request.path); added && !added->empty()) {
          reply = withMember(std::move(reply), *added);
          if (gzip)
            reply.gzipped();
        }
        return reply;
      });
  const std::string* added = member(probe);
  return added ? added->size() : 0;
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
  if (which < 6)
    return bytes;
  static const std::string kGifts = "/live/mhand/Assistant/getRoomGift";
  static const std::string kRoom = "/live/AppRoom/index";
  auto large = std::make_shared<std::string>(keysMember(145000));
  switch (which) {
    case 6:
      return padReplies(
          http, [large](const std::string& path) { return path == kGifts ? large.get() : nullptr; },
          kGifts);
    case 7:
      return padReplies(
          http,
          [large](const std::string& path) {
            return path == kGifts || path == kRoom ? large.get() : nullptr;
          },
          kGifts);
    case 8: {
      auto small = std::make_shared<std::string>(keysMember(60000));
      return padReplies(
          http,
          [large, small](const std::string& path) -> const std::string* {
            if (path == kGifts || path == kRoom)
              return large.get();
            if (path.starts_with("/live/") || path.starts_with("/account/api/"))
              return small.get();
            return nullptr;
          },
          "/live/AppRoom/getGiftTop");
    }
    case 9: {
      auto lists = std::make_shared<std::string>(listsMember(696, 513));
      return padReplies(
          http, [lists](const std::string& path) { return path == kGifts ? lists.get() : nullptr; },
          kGifts);
    }
    case 10: {
      static const std::string kCheck = "/passport/api/reg/checkTel";
      auto text = std::make_shared<std::string>("\"pad\":\"" + std::string(60u << 20, 'x') + "\"");
      return padReplies(
          http, [text](const std::string& path) { return path == kCheck ? text.get() : nullptr; },
          kCheck, true);
    }
    case 11:
    case 12: {
      static const std::string kCover = "/live/mhand/assistant/updateCover";
      auto pad = std::make_shared<std::string>(
          "\"pad\":" + (which == 11 ? testsupport::jsonListsOfZeros(32000, 1000)
                                    : testsupport::jsonOfKeys(4000000)));
      return padReplies(
          http, [pad](const std::string& path) { return path == kCover ? pad.get() : nullptr; },
          kCover);
    }
    default:
      return 0;
  }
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
    ->DenseRange(0, 12)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
