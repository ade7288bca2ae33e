// Ten minutes of real-time publishing to a local nginx that is restarted every two minutes.
// Each restart must be bridged by the kit's reconnection (states 1 then 2, never 4); each
// recording must run without a gap longer than a frame's jitter, the streams of two
// recordings must be no further apart than the reconnect took, and memory must stay flat.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "SoakMemory.h"
#include "platform/base/RunLoop.h"
#include "platform/media/LiveSession.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/platform/media/StreamFacts.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// CASTNOVA_SOAK_PUSH_SECONDS shortens the run for a trial (the label's run is 600 s).
double soakSeconds() {
  const char* env = std::getenv("CASTNOVA_SOAK_PUSH_SECONDS");
  const double s = env ? std::atof(env) : 0;
  return s > 0 ? s : 600;
}

class StateTimes : public media::LiveSessionDelegate {
 public:
  void liveSessionStateDidChange(media::LiveSession&, media::LiveState s) override {
    states.push_back({int(s), Clock::now()});
  }
  std::vector<std::pair<int, Clock::time_point>> states;
};

// The largest step between consecutive video packets of a recording, in seconds.
double largestVideoGap(const std::filesystem::path& file, int* frames) {
  const auto json = nlohmann::json::parse(testsupport::ffprobeJson(file), nullptr, false);
  if (!json.is_object())
    return 1e9;
  int videoIndex = -1;
  for (const auto& s : json.value("streams", nlohmann::json::array()))
    if (s.value("codec_type", "") == "video")
      videoIndex = s.value("index", -1);
  double last = -1, gap = 0;
  *frames = 0;
  for (const auto& p : json.value("packets", nlohmann::json::array())) {
    if (p.value("stream_index", -2) != videoIndex || !p.contains("pts_time"))
      continue;
    const double t = std::atof(p["pts_time"].get<std::string>().c_str());
    if (last >= 0)
      gap = std::max(gap, t - last);
    last = t;
    ++*frames;
  }
  return gap;
}

TEST(MediaPushSoakTest, TenMinutesWithARestartEveryTwoMinutesLoseNoMoreThanTheReconnects) {
  testsupport::NginxRtmpServer server;
  if (const std::string why = testsupport::NginxRtmpServer::unavailableReason(); !why.empty())
    GTEST_SKIP() << why;
  ASSERT_TRUE(server.start()) << server.errorLog();
  auto log = std::make_shared<StateTimes>();
  media::LiveVideoConfiguration video;
  video.videoWidth = 480;
  video.videoHeight = 860;
  media::LiveSessionOptions options;  // the kit's defaults: 3 attempts a second apart
  options.useCaptureDevices = false;
  auto session = media::LiveSession::make({}, video, options);
  session->setDelegate(log);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server.url("soak")});
  auto& loop = base::RunLoop::main();
  ASSERT_TRUE(
      loop.runUntil([&] { return !log->states.empty() && log->states.back().first == 2; }, 10));

  const double total = soakSeconds();
  const double every = std::min(120.0, total / 5);
  const auto start = Clock::now();
  size_t rssAfterWarmUp = 0;
  std::vector<double> reconnects;
  int restarts = 0;
  while (seconds(Clock::now() - start) < total && !::testing::Test::HasFailure()) {
    const auto next = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(every * (restarts + 1)));
    loop.runUntil([&] { return Clock::now() >= next; }, every + 1);
    if (rssAfterWarmUp == 0)
      rssAfterWarmUp = soak::residentBytes();
    if (seconds(Clock::now() - start) >= total)
      break;
    const size_t before = log->states.size();
    const auto stopped = Clock::now();
    ASSERT_TRUE(server.restart()) << server.errorLog();
    ++restarts;
    ASSERT_TRUE(loop.runUntil(
        [&] { return log->states.size() > before && log->states.back().first != 1; }, 30));
    ASSERT_EQ(log->states.back().first, 2) << "the push did not come back";
    reconnects.push_back(seconds(log->states.back().second - stopped));
  }
  const size_t rssAtEnd = soak::residentBytes();
  const int64_t published = session->sentMediaMs();  // over every connection
  const int connections = session->publishedConnections();
  session->stopLive();
  ASSERT_TRUE(loop.runUntil([&] { return log->states.back().first == 3; }, 10));
  session.reset();
  server.stop();

  for (const auto& [state, when] : log->states)
    EXPECT_NE(state, 4);
  double longestReconnect = 0;
  for (double r : reconnects)
    longestReconnect = std::max(longestReconnect, r);
  // Three attempts a second apart, each a local connect: the window is about 3 s.
  EXPECT_LT(longestReconnect, 4.0);

  const auto files = server.recordings();
  EXPECT_EQ(files.size(), size_t(restarts + 1));
  double recorded = 0, worstGap = 0;
  int frames = 0;
  for (const auto& f : files) {
    int n = 0;
    worstGap = std::max(worstGap, largestVideoGap(f, &n));
    frames += n;
    const auto facts = testsupport::probeStream(f);
    recorded += facts.lastVideo - facts.firstVideo + 0.04;
  }
  const double elapsed = seconds(Clock::now() - start);
  std::printf(
      "push soak: %.0f s, %d restarts, reconnects took %.2f s at most; %zu recordings, %.1f s "
      "of video (%d frames), largest gap inside a recording %.3f s; %.1f s published over %d "
      "connections; resident memory %.1f MB after warm-up, %.1f MB at the end\n",
      elapsed, restarts, longestReconnect, files.size(), recorded, frames, worstGap,
      double(published) / 1000.0, connections, double(rssAfterWarmUp) / 1e6,
      double(rssAtEnd) / 1e6);
  EXPECT_EQ(connections, restarts + 1);
  EXPECT_LT(worstGap, 1.0);
  // What is missing is what the reconnects took (plus each stream's first key frame).
  EXPECT_GT(recorded, total - restarts * (longestReconnect + 1.0) - 2.0);
  EXPECT_LT(double(rssAtEnd), double(rssAfterWarmUp) + 32e6) << "memory grew";
}

}  // namespace
