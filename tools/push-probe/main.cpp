// push-probe URL SECONDS [--size WxH] [--beauty LEVEL] [--mute] [--devices] [--camera PATH]
//
// Publishes SECONDS of media through the live-streaming kit (a synthetic picture and a tone,
// the machine's camera and microphone with --devices, or the camera at PATH: a V4L2 node or
// "lavfi:<filter graph>") to the RTMP address URL, prints every push
// state by name and number as it arrives and a summary at the end. The address is printed with
// its stream key (the last part of the path, and any query) masked; the host stays readable.
// The figures add up over every connection the push took: a push that the server keeps
// dropping, closing or stalling has to reach SECONDS of media all the same, and it has
// SECONDS + 10 s of real time to do so.
// Exit status 0 when the push published all SECONDS and stopped cleanly (and for --help), 1 on
// a push error or a push that published less than asked, 2 on bad arguments, 130 when
// interrupted: Ctrl+C (SIGINT) in any state, connecting included, releases the session and
// exits within half a second.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/RunLoop.h"
#include "platform/media/LiveSession.h"
#include "platform/media/RtmpLog.h"
#include "platform/net/RtmpAddress.h"

namespace {

volatile sig_atomic_t gInterrupted = 0;

// Real time beyond SECONDS for connecting and the encoders' start.
constexpr double kAllowanceSeconds = 10;

void onInterrupt(int) {
  gInterrupted = 1;
}

const char* stateName(media::LiveState s) {
  switch (s) {
    case media::LiveState::Ready:
      return "ready";
    case media::LiveState::Pending:
      return "connecting";
    case media::LiveState::Start:
      return "pushing";
    case media::LiveState::Stop:
      return "stopped";
    case media::LiveState::Error:
      return "error";
  }
  return "?";
}

class Printer : public media::LiveSessionDelegate {
 public:
  void liveSessionStateDidChange(media::LiveSession&, media::LiveState s) override {
    last = s;
    std::printf("%7.3f s  state %s (%d)\n", elapsed(), stateName(s), int(s));
    std::fflush(stdout);
  }
  void liveSessionDidDropVideo(media::LiveSession&, int frames) override {
    std::printf("%7.3f s  network behind: %d video frames dropped\n", elapsed(), frames);
  }
  void liveSessionDidFail(media::LiveSession&, const std::string& reason) override {
    std::printf("%7.3f s  %s\n", elapsed(), reason.c_str());
  }
  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  media::LiveState last = media::LiveState::Ready;
};

int usage(FILE* out = stderr, int status = 2) {
  std::fprintf(out,
               "usage: push-probe URL SECONDS [--size WxH] [--beauty LEVEL] [--mute] [--devices]\n"
               "                  [--camera PATH]\n"
               "  URL      rtmp:// or rtmps:// push address\n"
               "  SECONDS  media to publish, 0.1 to 3600\n"
               "  --size   pushed video size (default 720x1280; wider than high is landscape)\n"
               "  --beauty beauty filter on at LEVEL (0 to 1)\n"
               "  --mute   send silence\n"
               "  --devices use the camera and microphone when present\n"
               "  --camera the camera at PATH (/dev/videoN, or lavfi:GRAPH)\n"
               "States print by name with their numbers: connecting (1), pushing (2),\n"
               "stopped (3), error (4).\n");
  return status;
}

bool parseDouble(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end && *end == '\0' && std::isfinite(out);
}

// Runs the main queue (push states arrive there) until `done` or the time-out. The queue
// sleeps until a task arrives; `done` is looked at every 50 ms from a posted task. (Waiting
// with RunLoop::runUntil would wake the main thread a thousand times a second for the whole
// push, which shows in the CPU time this tool is used to measure.)
void runUntilDone(const std::function<bool()>& done, double timeoutSeconds) {
  auto& loop = base::RunLoop::main();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  auto check = [&loop, finished, done, deadline] {
    if (!finished->load() &&
        (gInterrupted || done() || std::chrono::steady_clock::now() >= deadline)) {
      finished->store(true);
      loop.stop();
    }
  };
  loop.post(check);
  std::thread watcher([&loop, finished, check] {
    while (!finished->load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      loop.post(check);
    }
  });
  loop.run();
  finished->store(true);
  watcher.join();
}

}  // namespace

int main(int argc, char** argv) {
  base::RunLoop::main().bindToCurrentThread();
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
      return usage(stdout, 0);
  }
  if (argc < 3)
    return usage();
  const std::string url = argv[1];
  double seconds = 0;
  if (!parseDouble(argv[2], seconds) || seconds < 0.1 || seconds > 3600)
    return usage();
  if (const char* problem = net::rtmpAddressProblem(url)) {
    std::fprintf(stderr, "push-probe: the push address %s\n", problem);
    return 2;
  }
  media::LiveVideoConfiguration video;
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  bool beauty = false, mute = false;
  double level = 0.5;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      int w = 0, h = 0;
      char tail = 0;
      if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 4096 ||
          h > 4096 || (w & 1) || (h & 1)) {
        std::fprintf(stderr, "push-probe: --size wants even WxH between 16 and 4096\n");
        return 2;
      }
      video.videoWidth = w;
      video.videoHeight = h;
      video.landscape = w > h;
    } else if (a == "--beauty" && i + 1 < argc) {
      if (!parseDouble(argv[++i], level) || level < 0 || level > 1) {
        std::fprintf(stderr, "push-probe: --beauty wants a level from 0 to 1\n");
        return 2;
      }
      beauty = true;
    } else if (a == "--mute") {
      mute = true;
    } else if (a == "--devices") {
      options.useCaptureDevices = true;
    } else if (a == "--camera" && i + 1 < argc) {
      options.cameras = {
          std::make_shared<media::CaptureDevice>("camera", media::CaptureDevicePosition::Back,
                                                 media::CaptureDevice::Capabilities{}, argv[++i])};
    } else {
      return usage();
    }
  }

  auto printer = std::make_shared<Printer>();
  auto session = media::LiveSession::make({}, video, options);
  session->setDelegate(printer);
  session->setBeautyFace(beauty);
  session->setBeautyLevel(level);
  session->setMuted(mute);
  char beautyText[16] = "off";
  if (beauty)
    std::snprintf(beautyText, sizeof beautyText, "%.2f", level);
  std::printf("push-probe: %s, %dx%d at 25 fps, 1228800 bit/s; AAC 44100 Hz stereo; beauty %s\n",
              net::maskedAddress(url).c_str(), video.videoWidth, video.videoHeight, beautyText);
  if (!session->setRunning(true)) {
    std::fprintf(stderr, "push-probe: %s\n", session->lastError().c_str());
    return 1;
  }
  session->startLive({url});
  const int64_t wanted = int64_t(seconds * 1000);
  runUntilDone(
      [&] { return printer->last == media::LiveState::Error || session->sentMediaMs() >= wanted; },
      seconds + kAllowanceSeconds);
  auto released = [&] {
    session->setRunning(false);
    session.reset();  // returns at once, whatever the connection is waiting for
    std::printf("push-probe: interrupted, session released\n");
    return 130;
  };
  if (gInterrupted)
    return released();
  const bool failed = printer->last == media::LiveState::Error;
  if (!failed) {
    session->stopLive();
    runUntilDone([&] { return printer->last == media::LiveState::Stop; }, 15);
    if (gInterrupted)
      return released();
  }
  const int64_t published = session->sentMediaMs();
  const int connections = session->publishedConnections();
  std::printf(
      "push-probe: %llu video frames sent (%.2f s of media, %llu bytes), %llu dropped, over %d "
      "connection%s\n",
      static_cast<unsigned long long>(session->sentVideoFrames()), double(published) / 1000.0,
      static_cast<unsigned long long>(session->sentBytes()),
      static_cast<unsigned long long>(session->droppedVideoFrames()), connections,
      connections == 1 ? "" : "s");
  session->setRunning(false);
  const bool shortPush = published < wanted;
  if (shortPush)
    std::fprintf(stderr, "push-probe: published %.2f s of the %g s asked\n",
                 double(published) / 1000.0, seconds);
  return failed || shortPush || printer->last != media::LiveState::Stop ? 1 : 0;
}
