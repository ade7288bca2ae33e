#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/SiteState.h"
#include "site-sim/ViewerCrowd.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolProcess.h"
#include "tests/support/ZunoTestEnvironment.h"

// What a benchmark's whole walk of the app runs against, as `scripts/run --headless` runs it:
// the site simulator in the benchmark's process (its services, both comment servers with the
// sample script, its viewer crowd) and a local nginx ingest that the push addresses name; the
// castnova program is started in a process of its own, in a fresh home, pointed at both.
// CASTNOVA_WALK_APP names another castnova program to walk with (one built before a change,
// for its figures). Main thread only.
namespace benchsupport {

class WalkSite {
 public:
  explicit WalkSite(double crowdRate) {
    if (const std::string why = testsupport::NginxRtmpServer::unavailableReason(); !why.empty()) {
      error_ = why;
      return;
    }
    if (!ingest_.start()) {
      error_ = "the ingest did not start";
      return;
    }
    ZunoTestEnvironment::Options options;
    options.site = ZunoTestEnvironment::Options::Site::Services;
    env_ = std::make_unique<ZunoTestEnvironment>(options);
    std::string why;
    if (!env_->siteStarted() || !env_->sim().startCommentServers(0, 0, &why)) {
      error_ = "the simulator did not start";
      return;
    }
    auto site = env_->siteState();
    for (sitesim::CommentServer* server : commentServers())
      server->useSampleScript();
    {
      std::lock_guard lock(site->mutex());
      site->commentPort = env_->sim().commentV2().port();
      site->rtmpIngest = "rtmp://127.0.0.1:" + std::to_string(ingest_.port()) + "/live";
    }
    crowd_ = std::make_unique<sitesim::ViewerCrowd>(commentServers(), site);
    crowd_->start(crowdRate);
  }
  ~WalkSite() {
    if (crowd_)
      crowd_->stop();
  }
  WalkSite(const WalkSite&) = delete;
  WalkSite& operator=(const WalkSite&) = delete;

  // Empty once everything started, else what did not.
  const std::string& error() const { return error_; }
  sitesim::SiteSim& sim() { return env_->sim(); }

  // The castnova program walking headless, its pictures and report in pictures(), with `args`
  // added (the broadcasts, their time on the air).
  std::unique_ptr<testsupport::ToolProcess> walk(const std::vector<std::string>& args) {
    setenv("CASTNOVA_HOME", home_.str().c_str(), 1);
    setenv("CASTNOVA_SITE_ORIGIN", sim().origin().c_str(), 1);
    const std::string commentV1 = "127.0.0.1:" + std::to_string(sim().commentV1().port());
    setenv("CASTNOVA_COMMENT_V1", commentV1.c_str(), 1);
    std::fflush(nullptr);
    std::vector<std::string> all = {"--headless", "--snapshots", pictures_.str()};
    all.insert(all.end(), args.begin(), args.end());
    const char* app = std::getenv("CASTNOVA_WALK_APP");
    return std::make_unique<testsupport::ToolProcess>(app && *app ? app : CASTNOVA_PATH, all);
  }
  const std::filesystem::path& home() const { return home_.path(); }
  // Whether the walk that ended with `exitStatus` ended well, by its report.json; why not goes
  // to standard error under `name`.
  bool walkedWell(int exitStatus, const std::string& name) const {
    std::ifstream in(pictures_.path() / "report.json");
    const auto report = nlohmann::json::parse(in, nullptr, false);
    const bool walked = exitStatus == 0 && !report.is_discarded() && report.value("ok", false);
    if (!walked && !report.is_discarded())
      std::fprintf(stderr, "%s: %s\n", name.c_str(), report.value("failure", "").c_str());
    return walked;
  }

 private:
  std::vector<sitesim::CommentServer*> commentServers() {
    return {&env_->sim().commentV1(), &env_->sim().commentV2()};
  }

  std::string error_;
  testsupport::NginxRtmpServer ingest_;
  std::unique_ptr<ZunoTestEnvironment> env_;
  std::unique_ptr<sitesim::ViewerCrowd> crowd_;
  testsupport::TempDir home_, pictures_;
};

// What /proc says of a process and its main thread at one moment.
struct ProcessSample {
  long peakKilobytes = 0;      // VmHWM (0 once the process is gone)
  long residentKilobytes = 0;  // VmRSS
  bool running = false;        // the main thread runs or waits for a core
  long voluntarySwitches = -1;
  double cpuMilliseconds = 0;  // the main thread's time on a core so far
};

// The counters every walk gives: its largest resident set (peak_MB) and its last (end_MB).
inline void countMemory(benchmark::State& state, const ProcessSample& seen) {
  state.counters["peak_MB"] = static_cast<double>(seen.peakKilobytes) / 1024.0;
  state.counters["end_MB"] = static_cast<double>(seen.residentKilobytes) / 1024.0;
}

inline ProcessSample sampleProcess(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  ProcessSample s;
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0)
      s.peakKilobytes = std::atol(line.c_str() + 6);
    else if (line.rfind("VmRSS:", 0) == 0)
      s.residentKilobytes = std::atol(line.c_str() + 6);
    else if (line.rfind("State:", 0) == 0)
      s.running = line.find('R') != std::string::npos;
    else if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      s.voluntarySwitches = std::atol(line.c_str() + 24);
  }
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                          "/schedstat");
  double runNanoseconds = 0;
  if (schedstat >> runNanoseconds)
    s.cpuMilliseconds = runNanoseconds / 1e6;
  return s;
}

}  // namespace benchsupport
