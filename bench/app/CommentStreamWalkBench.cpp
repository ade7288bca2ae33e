// The whole app on a hostile comment stream: the castnova program walking the main road
// headless with a portrait broadcast, against the site simulator (run in this process, its
// viewer crowd at 12 events a second) and a local nginx ingest, while the room's comment server
// sends from the room's first greeting on, for two minutes:
//
//   case
//   0  nothing more (the baseline)
//   1  a valid comment every 10 ms, each 100 bytes longer than the last
//   2  a valid comment of about a megabyte every 100 ms
//   3  one viewer's gifts, 100 a second, each gift name one character longer than the last
//
// The broadcast stays on the air for 100 s after its panels, so that the stream runs over the
// whole broadcast. Figures: the app's largest resident set over the walk (peak_MB, VmHWM read
// from /proc every 5 ms) and at its end (end_MB); while the broadcast stays on the air after its
// panels (the walk does nothing then), the main thread's longest busy stretch (longest_busy_ms:
// how long it ran, or waited to run, without once going back to wait for work, read from the
// state and the voluntary context switches /proc keeps of it), how many stretches passed 100 ms
// (busy_over_100ms) and the most time on a core any stretch took (busy_cpu_ms: its own work,
// without the time it waited for a core); and the stall reports the app's crash reporter wrote
// over the walk (stall_reports: each a main thread that did not answer for 2.5 s). walked is 1
// when the walk ended well (a case whose walk fails measures less road).
//
// A busy stretch is read at the 5 ms of the sampling: a stretch that goes back to wait for less
// than that between two samples is counted as one. On a busy machine a stretch is longer by the
// time the thread waited for a core.
//
// Not part of ctest: each case is a walk of about three minutes.
// Usage: app_comment_stream_bench [--benchmark_filter=...]; CASTNOVA_WALK_APP names another
// castnova program to walk with (one built before a change, for its figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "WalkSite.h"
#include "site-sim/HostileCommentStream.h"

namespace {

using Stream = sitesim::HostileCommentStream;

constexpr double kStreamSeconds = 120;
constexpr int kLiveSeconds = 100;

std::optional<Stream::Plan> planOf(int which) {
  Stream::Plan plan;
  plan.seconds = kStreamSeconds;
  switch (which) {
    case 1:
      plan.kind = Stream::Kind::GrowingComments;
      plan.interval = 0.01;
      plan.step = 100;
      return plan;
    case 2:
      plan.kind = Stream::Kind::LargeComments;
      plan.interval = 0.1;
      plan.size = 1000 * 1000;
      return plan;
    case 3:
      plan.kind = Stream::Kind::GrowingGiftNames;
      plan.interval = 0.01;
      return plan;
    default:
      return std::nullopt;
  }
}

// The stall reports written under `home`.
int stallReports(const std::filesystem::path& home) {
  int count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->path().parent_path().filename() == "CrashReports" && name.rfind("stall-", 0) == 0 &&
        it->path().extension() == ".txt")
      ++count;
  }
  return count;
}

bool saidLine(const testsupport::ToolProcess& walk, const std::string& start) {
  for (const auto& line : walk.lines()) {
    if (line.rfind(start, 0) == 0)
      return true;
  }
  return false;
}

void BM_WalkOnHostileCommentStream(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchsupport::WalkSite site(12);
    if (!site.error().empty()) {
      state.SkipWithError(site.error().c_str());
      return;
    }
    std::unique_ptr<Stream> stream;
    if (auto plan = planOf(which))
      stream = std::make_unique<Stream>(site.sim().commentV2(), *plan);
    auto walk =
        site.walk({"--broadcasts", "portrait", "--live-seconds", std::to_string(kLiveSeconds)});
    if (!walk->started()) {
      state.SkipWithError("castnova did not start");
      return;
    }
    std::atomic<bool> ended{false};
    benchsupport::ProcessSample seen;
    double longestBusy = 0, mostBusyCpu = 0;
    int busyOver100ms = 0;
    std::thread sampler([&] {
      using Clock = std::chrono::steady_clock;
      bool staying = false, stayed = false;
      auto lookedAtLines = Clock::now();
      long busySwitches = -1;
      bool busy = false;
      Clock::time_point busySince;
      double busySinceCpu = 0, lastCpu = 0;
      auto endBusy = [&](Clock::time_point at) {
        if (!busy)
          return;
        const double ms = std::chrono::duration<double, std::milli>(at - busySince).count();
        longestBusy = std::max(longestBusy, ms);
        mostBusyCpu = std::max(mostBusyCpu, lastCpu - busySinceCpu);
        if (ms > 100)
          ++busyOver100ms;
        busy = false;
      };
      while (!ended) {
        const auto now = Clock::now();
        const benchsupport::ProcessSample s = benchsupport::sampleProcess(walk->pid());
        if (s.peakKilobytes > 0)
          seen = s;
        if (!stayed && now - lookedAtLines > std::chrono::milliseconds(100)) {
          lookedAtLines = now;
          if (!staying)
            staying = saidLine(*walk, "castnova: the portrait room's panels are walked");
          else if (saidLine(*walk, "castnova: closing the portrait broadcast"))
            stayed = true;
        }
        if (staying && !stayed && s.voluntarySwitches >= 0) {
          if (!s.running || s.voluntarySwitches != busySwitches) {
            endBusy(now);
            busySwitches = s.running ? s.voluntarySwitches : -1;
            busy = s.running;
            busySince = now;
            busySinceCpu = s.cpuMilliseconds;
          }
          lastCpu = s.cpuMilliseconds;
        } else {
          endBusy(now);
          busySwitches = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const int status = walk->exitStatus();
    ended = true;
    sampler.join();
    stream.reset();
    const bool walked = site.walkedWell(status, "case " + std::to_string(which));
    benchsupport::countMemory(state, seen);
    state.counters["longest_busy_ms"] = longestBusy;
    state.counters["busy_cpu_ms"] = mostBusyCpu;
    state.counters["busy_over_100ms"] = busyOver100ms;
    state.counters["stall_reports"] = stallReports(site.home());
    state.counters["walked"] = walked ? 1 : 0;
  }
}
BENCHMARK(BM_WalkOnHostileCommentStream)
    ->ArgName("case")
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
