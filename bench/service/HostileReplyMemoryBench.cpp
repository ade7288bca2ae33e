// Peak memory of the app's own process for one room-information request whose reply is hostile:
// a plain reply (the baseline); a gzip body that expands to 70 MB, past the 64 MB bound of a
// reply, its bulk one never-ending title or blanks; a reply whose title is one string of 30 MB;
// one whose room number has 30 million digits; replies within every bound of bytes and list
// lengths whose values would still hold gigabytes once read (32 lists of 1,000 lists of 1,000
// zeros; an object of 4,000,000 keys, in order and in reverse; the room's history with every
// list of it, those in each entry too, 1,000 entries); and the room meta's own request (the
// older request path) given case 3's and case 1's reply. Each case runs the app's side in a
// child process of its own, so that one case's peak does not hide the next, and the simulator in
// another, so that its copies of the reply are not counted. The figures are the app's largest
// resident set (peak_MB) and how much of it came with the request (request_MB).
//
// Figures on the 8-core build machine (shared with other work), peak_MB before the parser's
// input was bounded (a string's text beyond what is kept, and any other stretch past a
// megabyte, never reaching the parser nor the words of its error) and after. Before, the parser
// held the whole title, run of blanks or number, and the words of its refusal quoted it, twice:
//
//   case                                        before      after
//   0  a plain reply (the baseline)              10 MB      10 MB
//   1  gzip, 70 MB of one title                 524 MB      18 MB
//   2  gzip, 70 MB of blanks                    231 MB      18 MB
//   3  a title of 30 MB                          80 MB      17 MB
//   4  a room number of 30 MB                   254 MB      18 MB
//
// and before what a reply holds once read was bounded (8 MB as the reader counts it, refused at
// the reader in words that name the reply) and the room meta's reply was read as it arrives
// with the same bounds, and after (the first five as they were):
//
//   case                                        before      after
//   5  32 lists of 1,000 lists of 1,000 zeros  3474 MB      22 MB
//   6  an object of 4,000,000 keys              987 MB      21 MB
//   7  the same, its keys in reverse order      987 MB      23 MB
//   8  the history, every list 1,000 entries    663 MB      22 MB
//   9  the room meta, a title of 30 MB          151 MB      16 MB
//   10 the room meta, gzip past the bound        74 MB      18 MB
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "SiteAndAppProcesses.h"
#include "request/ZunoApiV2Base.h"
#include "service/ZunoApi.h"
#include "site-sim/JsonEnvelope.h"
#include "tests/service/ZunoSimLiveSite.h"
#include "tests/service/ZunoTestHome.h"

namespace {

constexpr size_t kPastTheBound = size_t{70} << 20;
constexpr size_t kLongString = size_t{30} << 20;

// `count` copies of `item`, as the items of a JSON list.
std::string listOf(size_t count, const std::string& item) {
  std::string text = "[";
  text.reserve(count * (item.size() + 1) + 2);
  for (size_t i = 0; i < count; ++i) {
    if (i)
      text += ',';
    text += item;
  }
  return text + "]";
}

// An object of `count` keys, counting up or down.
std::string keysObject(size_t count, bool down) {
  std::string text = "{";
  text.reserve(count * 14);
  for (size_t i = 0; i < count; ++i) {
    if (i)
      text += ',';
    text += "\"k" + std::to_string(down ? count - i : i) + "\":0";
  }
  return text + "}";
}

// A reply of the room's own whose "data" gains `member`.
sitesim::Reply withMember(const std::string& member) {
  return sitesim::Reply::bytes(
             R"({"code":0,"msg":"ok","message":"ok","data":{"room_id":7,"title":"t","x":)" +
                 member + "}}",
             "application/json")
      .gzipped();
}

// The reply of a case, its bulk made in the simulator's process only.
sitesim::Reply replyFor(int which) {
  const std::string head = R"({"code":0,"msg":"ok","message":"ok","data":{"room_id":7,"title":)";
  switch (which) {
    case 1:
      return sitesim::Reply::bytes(head + "\"" + std::string(kPastTheBound, 'x') + "\"}}",
                                   "application/json")
          .gzipped();
    case 2:
      return sitesim::Reply::bytes(head + std::string(kPastTheBound, ' ') + "\"t\"}}",
                                   "application/json")
          .gzipped();
    case 3:
      return sitesim::Reply::bytes(head + "\"" + std::string(kLongString, 'x') + "\"}}",
                                   "application/json");
    case 4:
      return sitesim::Reply::bytes(
          R"({"code":0,"data":{"title":"t","room_id":)" + std::string(kLongString, '7') + "}}",
          "application/json");
    case 5:
      return withMember(listOf(32, listOf(1000, listOf(1000, "0"))));
    case 6:
      return withMember(keysObject(4000000, false));
    case 7:
      return withMember(keysObject(4000000, true));
    case 8: {
      // The room's history with every list 1,000 entries, the lists in each entry too.
      const std::string thousand = listOf(1000, "5");
      const std::string entry = R"({"text":"主播好","uid":11,"nickname":"土豪","medal":)" +
                                thousand + R"(,"title":)" + thousand + R"(,"user_level":)" +
                                thousand + "}";
      return sitesim::Reply::bytes(R"({"code":0,"data":{"room_id":7,"room":)" +
                                       listOf(1000, entry) + R"(,"admin":)" + listOf(1000, entry) +
                                       "}}",
                                   "application/json")
          .gzipped();
    }
    default:
      return sitesim::JsonEnvelope::ok({{"room_id", 7}, {"title", "t"}}).reply();
  }
}

class Room : public ZunoBaseModel {
 public:
  int64_t room_id = 0;
  std::string title;
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, room_id);
    ZUNO_FIELD(f, title);
  }
};

class RoomInfo : public ZunoApiV2Base {
 public:
  std::string apiPath() const override {
    return ZunoServiceHosts::url(ZunoSite::Live, "room/info");
  }
  std::optional<std::string> defaultResultKey() const override { return std::string("data"); }
  ZunoMappedClass mappedClass() const override { return ZunoMappedClass::model<Room>(); }
};

// What the simulator's process tells the app's: where it listens.
struct SiteOrigin {
  char origin[64] = {};
};

// The simulator's process: answers with the case's reply until the pipe `hold` closes.
int serveSite(int which, int tell, int hold) {
  ZunoSimLiveSite site;
  if (!site.started())
    return 2;
  site.setReply(replyFor(which));
  SiteOrigin origin;
  std::snprintf(origin.origin, sizeof origin.origin, "%s", site.http().origin().c_str());
  if (write(tell, &origin, sizeof origin) != static_cast<ssize_t>(sizeof origin))
    return 3;
  char byte = 0;
  while (read(hold, &byte, 1) > 0) {
  }
  return 0;
}

// The app's process: `ask` sends one request and answers 0 once its outcome is in (written to
// standard error). Writes the process's peak before the request to `report`.
int asApp(const SiteOrigin& origin, int report, const std::function<int()>& ask) {
  ZunoTestHome home;
  ZunoServiceHosts::setSiteOriginForTesting(std::string(origin.origin));
  const long before = benchsupport::peakKilobytes();
  if (write(report, &before, sizeof before) != static_cast<ssize_t>(sizeof before))
    return 5;
  const int status = ask();
  ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
  return status;
}

// The room meta's own request (the older request path), as the live room asks it.
int askRoomMeta() {
  const auto meta = ZunoApi::getLiveRoomMeta("7");
  if (meta && meta->liveItem && meta->liveItem->title)
    std::fprintf(stderr, "read: a title of %zu bytes\n", meta->liveItem->title->size());
  else
    std::fprintf(stderr, "read: %s\n", meta ? "no title" : "no reply");
  return 0;
}

// A signed request, its blocks run before it returns.
int askRoom() {
  auto api = std::make_shared<RoomInfo>();
  bool answered = false;
  api->setCompletionHandler([&](const ZunoResultPtr& result) {
    answered = true;
    if (auto room = result ? result->modelAs<Room>() : nullptr)
      std::fprintf(stderr, "read: a title of %zu bytes\n", room->title.size());
  });
  api->setErrorHandler([&](const ZunoErrorPtr& error, const ZunoResultPtr&) {
    answered = true;
    if (error)
      std::fprintf(stderr, "refused: %.200s\n",
                   error->localizedFailureReason().value_or("").c_str());
  });
  api->addToQueueSync();
  return answered ? 0 : 3;
}

// Cases 9 and 10 ask the room meta (the older path) for case 3's and case 1's reply.
void BM_HostileRoomReply(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const bool meta = which >= 9;
  const int reply = which == 9 ? 3 : which == 10 ? 1 : which;
  for (auto _ : state) {
    const benchsupport::AppPeak peak = benchsupport::runSiteAndApp<SiteOrigin>(
        [reply](int tell, int hold) { return serveSite(reply, tell, hold); },
        [meta](const SiteOrigin& origin, int report) {
          return asApp(origin, report, meta ? askRoomMeta : askRoom);
        });
    if (!peak.ok) {
      state.SkipWithError("the request was not answered");
      return;
    }
    state.counters["peak_MB"] = static_cast<double>(peak.peakKilobytes) / 1024.0;
    state.counters["request_MB"] =
        static_cast<double>(peak.peakKilobytes - peak.beforeKilobytes) / 1024.0;
  }
}
BENCHMARK(BM_HostileRoomReply)
    ->ArgName("case")
    ->DenseRange(0, 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
