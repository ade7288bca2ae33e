// How long releasing a live session takes while its connect waits on a server that took the
// TCP connection and never answers the handshake: the "at once" that media_kit_test checks
// only against a hang.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/media/LiveSession.h"

namespace {

void BM_LiveSessionReleaseWhileConnecting(benchmark::State& state) {
  base::RunLoop::main().bindToCurrentThread();
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    state.SkipWithError("no loopback listener");
    close(listener);
    return;
  }
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/live/k";
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  options.connectTimeoutSeconds = 30;
  for (auto _ : state) {
    auto session = media::LiveSession::make({}, {}, options);
    session->startLive({url});
    // Its connection made and waiting in the handshake.
    const bool connecting = base::RunLoop::main().runUntil(
        [&] {
          pollfd p{listener, POLLIN, 0};
          return poll(&p, 1, 0) == 1;
        },
        10);
    if (!connecting) {
      state.SkipWithError("the session did not connect");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    session.reset();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const int taken = accept(listener, nullptr, nullptr);
    if (taken >= 0)
      close(taken);
  }
  close(listener);
}
BENCHMARK(BM_LiveSessionReleaseWhileConnecting)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
