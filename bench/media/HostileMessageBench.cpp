// A push whose ingest sends, once the stream is published on its first connection, a message of
// 16 MiB, 64 KiB every 100 ms: how much media the push publishes in 30 s on the air, on how many
// connections, the video frames it drops, and the process's resident memory (at the start, its
// largest while on the air, at the end). The figures media_hostile_ingest_test leaves to
// benchmarks: it checks that such a message ends the connection, not how the push fares.
//
// Measured on the development machine (release build with checks, loaded by other builds):
//                                        before    now
//   media published (s of 30 on the air)    0.0    28.2
//   connections published on                  1       2
//   video frames dropped                    335      70
//   resident MB: start / largest / end   44.8 / 85.6 / 56.9    44.9 / 67.7 / 53.2
// "before" is the same program built on the code before the bound on incoming messages, which
// read the whole message, however slowly it came, with the push held up meanwhile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/media/LiveSession.h"
#include "tests/platform/media/HostileRtmpServer.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kOnAirSeconds = 30;

void BM_PushPastA16MiBMessage(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  testsupport::HostileRtmpServer::Options options;
  options.messagesAfterPublish = {{4, 0xffffff, 0xffffff}};
  options.messagesOnFirstConnectionOnly = true;
  options.messagePieceDelayMs = 100;
  for (auto _ : state) {
    testsupport::HostileRtmpServer server(options);
    if (!server.ok()) {
      state.SkipWithError("no loopback listener");
      break;
    }
    media::LiveVideoConfiguration video;
    video.videoWidth = 480;
    video.videoHeight = 860;
    media::LiveSessionOptions sessionOptions;
    sessionOptions.useCaptureDevices = false;
    auto session = media::LiveSession::make({}, video, sessionOptions);
    const double startMB = testsupport::residentMegabytes();
    session->setRunning(true);
    session->startLive({server.url("key")});
    double peakMB = startMB;
    const auto start = std::chrono::steady_clock::now();
    base::RunLoop::main().runUntil(
        [&] {
          peakMB = std::max(peakMB, testsupport::residentMegabytes());
          return std::chrono::steady_clock::now() - start >=
                 std::chrono::duration<double>(kOnAirSeconds);
        },
        kOnAirSeconds + 5);
    state.counters["published_s"] = double(session->sentMediaMs()) / 1000.0;
    state.counters["connections"] = session->publishedConnections();
    state.counters["dropped_frames"] = double(session->droppedVideoFrames());
    state.counters["rss_start_MB"] = startMB;
    state.counters["rss_peak_MB"] = peakMB;
    session->setRunning(false);
    session.reset();
    state.counters["rss_end_MB"] = testsupport::residentMegabytes();
  }
}
BENCHMARK(BM_PushPastA16MiBMessage)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
