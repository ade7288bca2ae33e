// Peak memory of the app's own process for site replies within every limit the app sets but
// with very long texts: the seven-day gift ranking ("AppRoom/getGiftTop") of 20 givers, shown
// by its page over the simulator on loopback, drawn, and reloaded as each gift makes it, ten
// times. The names are short (the baseline), 300,000 characters each, a ZWJ chain of 100,000
// characters, or one letter with 300,000 combining marks; or the names are short and the givers
// are 200,000 (a giant list, kept to the page's first places while the reply is read). Each case
// runs the app's side in a child process of its own, so that one case's peak does not hide the
// next, and the simulator in another, so that its copies of the reply are not counted. The figures
// are the app's largest resident set (peak_MB) and how much of it came after the page was made
// (page_MB).
//
// Figures on the 8-core build machine (shared with other work), peak_MB before the site's
// texts were bounded (in the reply models and in the parsed reply held beside them) and after.
// What is left above the baseline is the reply's body in flight (18 MB of names), not what is
// kept:
//
//   case                                   before      after
//   0  short names (the baseline)           28 MB      28 MB
//   1  names of 300,000 characters         141 MB      92 MB
//   2  ZWJ chains of 100,000 characters     67 MB      48 MB
//   3  300,000 combining marks              96 MB      65 MB
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SiteAndAppProcesses.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "site-sim/JsonEnvelope.h"
#include "tab_panel/ZunoLiveFeedViewController.h"
#include "tests/support/ZunoTestEnvironment.h"

namespace {

constexpr int kGivers = 20;
constexpr int kGiantListCase = 4;
constexpr int kGiantListGivers = 200000;
constexpr int kReloads = 10;

std::string repeated(char32_t codePoint, size_t count) {
  std::string one;
  base::Text::appendUtf8(one, codePoint);
  std::string out;
  out.reserve(one.size() * count);
  for (size_t i = 0; i < count; ++i)
    out += one;
  return out;
}

// The name of each giver in a case.
std::string giverName(int which, int giver) {
  switch (which) {
    case 1:  // 300,000 characters
      return repeated(U'测', 300000);
    case 2: {  // a ZWJ chain: a man, ZWJ, a man, ZWJ ... 100,000 characters in all
      std::string chain;
      for (int i = 0; i < 50000; ++i) {
        base::Text::appendUtf8(chain, U'\U0001F468');
        base::Text::appendUtf8(chain, U'\u200D');
      }
      return chain;
    }
    case 3:  // one letter with 300,000 combining acute accents
      return "a" + repeated(U'\u0301', 300000);
    default:
      return "观众" + std::to_string(giver + 1);
  }
}

bool waitFor(const std::function<bool()>& predicate, double seconds = 60) {
  return base::RunLoop::main().runUntil(predicate, seconds);
}

// What the simulator's process tells the app's: where it listens and the anchor's session.
struct SiteAddress {
  char origin[64] = {};
  char accessKey[128] = {};
  int64_t mid = 0;
};

// The simulator's process: the site with the ranking scripted, until the pipe `hold` closes.
int serveSite(int which, int tell, int hold) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  if (!env.siteStarted())
    return 2;
  SiteAddress address;
  {
    auto& state = *env.siteState();
    std::lock_guard lock(state.mutex());
    auto* account = state.accountByName(sitesim::SiteState::kDemoUser);
    const std::string key = state.openSession(account->mid, static_cast<int64_t>(::time(nullptr)));
    std::snprintf(address.accessKey, sizeof address.accessKey, "%s", key.c_str());
    address.mid = account->mid;
  }
  std::snprintf(address.origin, sizeof address.origin, "%s", env.sim().origin().c_str());
  auto list = nlohmann::ordered_json::array();
  const int givers = which == kGiantListCase ? kGiantListGivers : kGivers;
  for (int i = 0; i < givers; ++i)
    list.push_back({{"uid", i}, {"uname", giverName(which, i)}, {"coin", 1000 - i}});
  env.http().script("GET", "/live/AppRoom/getGiftTop",
                    sitesim::JsonEnvelope::ok({{"rank", 3}, {"list", list}}).reply(), kReloads + 1);
  if (write(tell, &address, sizeof address) != static_cast<ssize_t>(sizeof address))
    return 3;
  char byte = 0;
  while (read(hold, &byte, 1) > 0) {
  }
  return 0;
}

// The app's process: the page shows the ranking and reloads it; answers the exit status.
// Writes its peak before the page asks for anything to `report`.
int showRanking(const SiteAddress& address, int report) {
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::Reset;
  ZunoTestEnvironment env(options);
  ZunoServiceHosts::setSiteOriginForTesting(std::string(address.origin));
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setHasReachableNetwork(true);
  config.setAccessKey(std::string(address.accessKey));
  config.setMid(std::to_string(address.mid));

  auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  const long before = benchsupport::peakKilobytes();
  if (write(report, &before, sizeof before) != static_cast<ssize_t>(sizeof before))
    return 5;
  auto page = ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(
      std::to_string(sitesim::SiteState::kDemoRoomId));
  page->view()->setFrame({0, 0, 375, 217});
  window->addSubview(page->view());
  window->layoutIfNeeded();
  for (int round = 0; round <= kReloads; ++round) {
    if (round > 0)
      page->requestFeed();
    std::shared_ptr<ZunoLiveFeed> previous = round > 0 ? page->feed() : nullptr;
    if (!waitFor(
            [&] { return page->feed() && page->feed() != previous && !page->requestInFlight(); }))
      return 3;
    window->layoutIfNeeded();
    if (window->snapshot().empty())
      return 4;
  }
  ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
  return 0;
}

void BM_RankingWithLongNames(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const benchsupport::AppPeak peak = benchsupport::runSiteAndApp<SiteAddress>(
        [which](int tell, int hold) { return serveSite(which, tell, hold); }, showRanking);
    if (!peak.ok) {
      state.SkipWithError("the page did not show the ranking");
      return;
    }
    state.counters["peak_MB"] = static_cast<double>(peak.peakKilobytes) / 1024.0;
    // What the page's requests, models and drawing added to the peak.
    state.counters["page_MB"] =
        static_cast<double>(peak.peakKilobytes - peak.beforeKilobytes) / 1024.0;
  }
}
BENCHMARK(BM_RankingWithLongNames)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(kGiantListCase)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
