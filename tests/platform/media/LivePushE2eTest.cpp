// Publishes the kit's synthetic media to a local nginx RTMP ingest and checks what nginx
// recorded with ffprobe: sizes, rates, key-frame spacing, audio format, bit rate, the start of
// audio against video, and the watermark in decoded pictures.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "NginxRtmpServer.h"
#include "PausingProxy.h"
#include "StreamFacts.h"
#include "platform/base/RunLoop.h"
#include "platform/media/LiveSession.h"
#include "platform/media/LiveVideoCapture.h"
#include "platform/net/HttpClient.h"
#include "support/TestTls.h"

namespace {

using media::LiveState;

class StateRecorder : public media::LiveSessionDelegate {
 public:
  void liveSessionStateDidChange(media::LiveSession&, LiveState state) override {
    onMain = onMain && std::this_thread::get_id() == mainThread;
    states.push_back(int(state));
  }
  void liveSessionDidDropVideo(media::LiveSession&, int frames) override { dropped += frames; }
  void liveSessionDidFail(media::LiveSession&, const std::string& reason) override {
    failures.push_back(reason);
  }
  bool last(LiveState s) const { return !states.empty() && states.back() == int(s); }

  std::thread::id mainThread = std::this_thread::get_id();
  bool onMain = true;
  std::vector<int> states;
  std::vector<std::string> failures;
  int dropped = 0;
};

bool waitFor(const std::function<bool()>& predicate, double seconds) {
  return base::RunLoop::main().runUntil(predicate, seconds);
}

std::shared_ptr<media::WatermarkImage> redBlock(int x, int y, int w, int h) {
  auto wm = std::make_shared<media::WatermarkImage>();
  wm->width = w;
  wm->height = h;
  wm->rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < wm->rgba.size(); i += 4) {
    wm->rgba[i] = 255;
    wm->rgba[i + 3] = 255;
  }
  wm->x = x;
  wm->y = y;
  return wm;
}

class LivePushE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = testsupport::NginxRtmpServer::unavailableReason();
    if (!why.empty())
      GTEST_SKIP() << why;
    ASSERT_TRUE(server_.start()) << server_.errorLog();
  }

  std::shared_ptr<media::LiveSession> makeSession(int w, int h, int reconnects) {
    media::LiveVideoConfiguration video;
    video.videoWidth = w;
    video.videoHeight = h;
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    options.reconnectCount = reconnects;
    options.reconnectIntervalSeconds = 0.2;
    auto s = media::LiveSession::make(media::LiveAudioConfiguration{}, video, options);
    s->setDelegate(recorder_);
    return s;
  }

  testsupport::NginxRtmpServer server_;
  std::shared_ptr<StateRecorder> recorder_ = std::make_shared<StateRecorder>();
};

TEST_F(LivePushE2e, PublishesStopsAndPublishesAgainWithTheAgreedStream) {
  auto session = makeSession(480, 860, 0);
  ASSERT_TRUE(session->setRunning(true));
  session->setBeautyFace(true);
  session->setWaterMarkView(redBlock(40, 80, 120, 60));
  session->startLive({server_.url("e2e-key")});
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Start); }, 10))
      << ::testing::PrintToString(recorder_->states) << server_.errorLog();
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 5000; }, 15));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 3}));

  // Again on the same session, without a new one.
  session->startLive({server_.url("e2e-key")});
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Start); }, 10));
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 1000; }, 10));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_TRUE(recorder_->onMain);
  EXPECT_EQ(session->droppedVideoFrames(), 0u);
  session->setRunning(false);
  server_.stop();

  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 2u) << server_.errorLog();
  const testsupport::StreamFacts f = testsupport::probeStream(files[0]);
  EXPECT_EQ(f.videoCodec, "h264");
  EXPECT_EQ(f.width, 480);
  EXPECT_EQ(f.height, 860);
  EXPECT_EQ(f.audioCodec, "aac");
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 44100);
  EXPECT_TRUE(f.firstIsKey);
  EXPECT_LE(f.maxKeyGap, 50);
  const double seconds = f.lastVideo - f.firstVideo + 0.04;
  // The push's clock starts when it is published; on a slow or loaded machine the first
  // picture comes a little later.
  EXPECT_GE(seconds, 4.5);
  // Never more than the configured rate and bit rate. How close to them a machine keeps when
  // it is busy (frames dropped when the encoder falls behind) depends on its speed: that is
  // bench/media's figure (media_pipeline_bench, compare-ffmpeg), not an assertion here.
  const double fps = f.videoFrames / seconds;
  const double bitRate = f.videoBytes * 8 / seconds;
  EXPECT_LE(fps, 25.0 + 1.5) << f.videoFrames << " frames in " << seconds << " s";
  EXPECT_LT(bitRate, 1.4 * 1228800) << bitRate;
  EXPECT_NEAR(f.firstAudio, f.firstVideo, 0.1);
  EXPECT_GT(testsupport::audioMaxVolumeDb(files[0]), -20.0);  // the tone is there

  // The watermark is burnt into the pictures: red where it was placed, not red elsewhere.
  const auto pic = testsupport::decodeFrameI420(files[0], 2.0);
  ASSERT_EQ(pic.size(), size_t(480 * 860 * 3 / 2));
  const uint8_t* v = pic.data() + 480 * 860 + 240 * 430;
  EXPECT_GT(v[(110 / 2) * 240 + 100 / 2], 200);  // V of red is about 240
  // Elsewhere not red. The synthetic picture's bouncing block is high in V too, but bright
  // where red is dark; it may be anywhere, its place follows the time of day.
  const int outV = v[(600 / 2) * 240 + 400 / 2], outY = pic[600 * 480 + 400];
  EXPECT_TRUE(outV < 180 || outY > 150) << "V " << outV << ", Y " << outY;

  const testsupport::StreamFacts again = testsupport::probeStream(files[1]);
  EXPECT_EQ(again.width, 480);
  EXPECT_TRUE(again.firstIsKey);
  EXPECT_NEAR(again.firstAudio, again.firstVideo, 0.1);
}

TEST_F(LivePushE2e, CaptureStoppedAndStartedAgainDuringAPushGoesOnEncoding) {
  auto session = makeSession(480, 860, 0);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("restart")});
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 1000; }, 10))
      << ::testing::PrintToString(recorder_->states) << server_.errorLog();
  // New capture threads take the encoders over. What was queued before the stop covers at most
  // the send queue's second of media; two more seconds can only come from the new threads.
  session->setRunning(false);
  const int64_t before = session->sentMediaMs();
  ASSERT_TRUE(session->setRunning(true));
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= before + 2000; }, 15));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 3}));
  session->setRunning(false);
}

TEST_F(LivePushE2e, PushesTheLargeSizeInLandscapeAndMutedAudioStaysSilentButRunsOn) {
  media::LiveVideoConfiguration video;
  video.videoWidth = 1280;
  video.videoHeight = 720;
  video.landscape = true;
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  options.interfaceOrientation = [] { return media::InterfaceOrientation::LandscapeRight; };
  auto session = media::LiveSession::make({}, video, options);
  session->setDelegate(recorder_);
  ASSERT_TRUE(session->setRunning(true)) << session->lastError();
  session->setMuted(true);
  session->startLive({server_.url("wide")});
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 1000; }, 10));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  session->setRunning(false);
  server_.stop();
  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 1u);
  const testsupport::StreamFacts f = testsupport::probeStream(files[0]);
  EXPECT_EQ(f.width, 1280);
  EXPECT_EQ(f.height, 720);
  EXPECT_EQ(f.audioCodec, "aac");
  EXPECT_NEAR(f.firstAudio, f.firstVideo, 0.1);
  EXPECT_LT(testsupport::audioMaxVolumeDb(files[0]), -80.0);
}

TEST_F(LivePushE2e, ASlowUplinkDropsVideoUpToAKeyFrameAndTheStreamGoesOn) {
  testsupport::PausingProxy proxy(server_.port());
  auto session = makeSession(480, 860, 0);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({"rtmp://127.0.0.1:" + std::to_string(proxy.port()) + "/live/slow"});
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 1000; }, 10));
  proxy.setPaused(true);  // the uplink stalls
  ASSERT_TRUE(waitFor([&] { return session->droppedVideoFrames() > 0; }, 10));
  proxy.setPaused(false);
  const int64_t mark = session->sentMediaMs();
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= mark + 2500; }, 15));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 3}));  // no error, no reconnection
  EXPECT_EQ(uint64_t(recorder_->dropped), session->droppedVideoFrames());
  session->setRunning(false);
  server_.stop();

  // In the recording the picture jumps over the dropped frames and starts again on a key
  // frame; the audio has no gap.
  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 1u);
  const auto j = nlohmann::json::parse(testsupport::ffprobeJson(files[0]), nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  double lastVideo = -1, lastAudio = -1, biggestVideoGap = 0, biggestAudioGap = 0;
  bool keyAfterGap = false;
  for (const auto& p : j["packets"]) {
    const double t = std::stod(p.value("pts_time", "0"));
    if (p.value("codec_type", "") == "video") {
      if (lastVideo >= 0 && t - lastVideo > biggestVideoGap) {
        biggestVideoGap = t - lastVideo;
        keyAfterGap = p.value("flags", "").find('K') != std::string::npos;
      }
      lastVideo = t;
    } else if (p.value("codec_type", "") == "audio") {
      if (lastAudio >= 0)
        biggestAudioGap = std::max(biggestAudioGap, t - lastAudio);
      lastAudio = t;
    }
  }
  EXPECT_GT(biggestVideoGap, 0.2);
  EXPECT_TRUE(keyAfterGap);
  EXPECT_LT(biggestAudioGap, 0.1);
}

TEST_F(LivePushE2e, TimestampsRunOnPastThe24BitLimit) {
  media::LiveVideoConfiguration video;
  video.videoWidth = 480;
  video.videoHeight = 860;
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  options.timestampOriginMs = 0xFFFFFF - 800;  // crosses the limit after 0.8 s
  auto session = media::LiveSession::make({}, video, options);
  session->setDelegate(recorder_);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("late")});
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 2000; }, 10));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  session->setRunning(false);
  server_.stop();
  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 1u);
  const auto j = nlohmann::json::parse(testsupport::ffprobeJson(files[0]), nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  double first = -1, last = -1, biggestStep = 0;
  bool monotonic = true;
  for (const auto& p : j["packets"]) {
    if (p.value("codec_type", "") != "video")
      continue;
    const double t = std::stod(p.value("pts_time", "0"));
    if (first < 0)
      first = t;
    if (last >= 0) {
      monotonic = monotonic && t > last;
      biggestStep = std::max(biggestStep, t - last);
    }
    last = t;
  }
  EXPECT_TRUE(monotonic);
  // A wrong extended timestamp jumps by hours; frames dropped on a loaded machine leave gaps
  // of a second or two at most (the send queue drops up to the next key frame).
  EXPECT_LT(biggestStep, 5.0);
  EXPECT_GE(last - first, 1.5);  // well past the limit, crossed at 0.8 s
}

TEST_F(LivePushE2e, ALandscapeCameraIsCroppedToThePortraitPush) {
  // A 1280 x 720 camera (a filter graph paced in real time stands in for it).
  media::LiveVideoConfiguration video;
  media::LiveSessionOptions options;
  options.cameras = {std::make_shared<media::CaptureDevice>(
      "camera", media::CaptureDevicePosition::Back, media::CaptureDevice::Capabilities{},
      "lavfi:testsrc2=size=1280x720:rate=25,realtime")};
  auto session = media::LiveSession::make({}, video, options);
  session->setDelegate(recorder_);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("camera")});
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 2000; }, 10));
  EXPECT_EQ(session->videoCapture().captureWidth(), 1280);
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  session->setRunning(false);
  server_.stop();
  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 1u);
  const testsupport::StreamFacts f = testsupport::probeStream(files[0]);
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.height, 1280);
  EXPECT_TRUE(f.firstIsKey);
  // The camera's pictures at no more than the configured rate (how close to it a busy machine
  // keeps is a benchmark's figure).
  const double seconds = f.lastVideo - f.firstVideo + 0.04;
  EXPECT_LE(f.videoFrames / seconds, 25.0 + 2.0);
}

// rtmps:// to a server whose certificate the CA bundle vouches for, by its IP address: the
// stream goes through the verifying tunnel and nginx records it.
TEST_F(LivePushE2e, RtmpsPublishesThroughAVerifiedServer) {
  testsupport::TestCertificateAuthority ca;
  testsupport::TlsRelay front(server_.port(), ca.issue({"127.0.0.1"}));
  ASSERT_TRUE(front.ok());
  net::HttpClient::setCaFile(ca.caFile());
  auto session = makeSession(480, 860, 0);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({"rtmps://127.0.0.1:" + std::to_string(front.port()) + "/live/tls-key"});
  const bool started = waitFor([&] { return recorder_->last(LiveState::Start); }, 10);
  net::HttpClient::setCaFile("");
  ASSERT_TRUE(started) << ::testing::PrintToString(recorder_->states)
                       << ::testing::PrintToString(recorder_->failures);
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 2000; }, 15));
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(front.handshakes(), 1);
  server_.stop();
  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 1u);
  const auto facts = testsupport::probeStream(files[0]);
  EXPECT_EQ(facts.videoCodec, "h264");
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_GE(facts.lastVideo - facts.firstVideo, 1.5);
}

TEST_F(LivePushE2e, WrongAddressGivesError) {
  auto session = makeSession(480, 860, 3);
  ASSERT_TRUE(session->setRunning(true));
  // Nothing listens on that port.
  session->startLive(
      {"rtmp://127.0.0.1:" + std::to_string(testsupport::NginxRtmpServer::freePort()) + "/live/k"});
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Error); }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 4}));
  ASSERT_FALSE(recorder_->failures.empty());
  EXPECT_EQ(recorder_->failures[0].find("127.0.0.1"), std::string::npos);

  // Not an RTMP address at all.
  session->startLive({"http://127.0.0.1/live/k"});
  ASSERT_TRUE(waitFor([&] { return recorder_->states.size() == 4; }, 10));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 4, 1, 4}));
}

TEST_F(LivePushE2e, StoppedServerGivesErrorAfterTheReconnectionAttempts) {
  auto session = makeSession(480, 860, 2);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("gone")});
  ASSERT_TRUE(waitFor([&] { return session->sentMediaMs() >= 500; }, 10));
  server_.stop();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Error); }, 15))
      << ::testing::PrintToString(recorder_->states);
  // Pushing, then the attempts to reconnect, then the error.
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 1, 4}));
}

}  // namespace

namespace {

// The kit's own reconnection window, with its default options: three attempts a second apart.
class ReconnectWindowE2e : public LivePushE2e {
 protected:
  std::shared_ptr<media::LiveSession> makeDefaultSession() {
    media::LiveVideoConfiguration video;
    video.videoWidth = 480;
    video.videoHeight = 860;
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    auto s = media::LiveSession::make(media::LiveAudioConfiguration{}, video, options);
    s->setDelegate(recorder_);
    return s;
  }
  void pushFor(media::LiveSession& session, int64_t ms) {
    const int64_t target = session.sentMediaMs() + ms;
    ASSERT_TRUE(waitFor([&] { return session.sentMediaMs() >= target; }, 15))
        << ::testing::PrintToString(recorder_->states);
  }
};

TEST_F(ReconnectWindowE2e, AServerBackWithinTheWindowGetsTheStreamAgain) {
  auto session = makeDefaultSession();
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("window")});
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Start); }, 10));
  pushFor(*session, 1500);
  ASSERT_TRUE(server_.restart()) << server_.errorLog();
  ASSERT_TRUE(waitFor([&] { return recorder_->states.size() >= 4; }, 15))
      << ::testing::PrintToString(recorder_->states);
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 1, 2}));
  pushFor(*session, 1500);  // the recording continues
  session->stopLive();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Stop); }, 10));
  server_.stop();
  const auto files = server_.recordings();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    const auto facts = testsupport::probeStream(f);
    EXPECT_EQ(facts.videoCodec, "h264") << f;
    EXPECT_TRUE(facts.firstIsKey) << f;
    EXPECT_GE(facts.lastVideo - facts.firstVideo, 1.0) << f;
  }
}

TEST_F(ReconnectWindowE2e, AServerGoneLongerThanTheWindowEndsInError) {
  auto session = makeDefaultSession();
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("gone")});
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Start); }, 10));
  pushFor(*session, 1000);
  server_.stop();
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Error); }, 30))
      << ::testing::PrintToString(recorder_->states);
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 1, 4}));
  // Three refused attempts a second apart: about three seconds, far inside the kit's bound.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(18));
}

TEST_F(ReconnectWindowE2e, AFrozenServerEndsInErrorWithinTheKitsBound) {
  auto session = makeDefaultSession();
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server_.url("frozen")});
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Start); }, 10));
  pushFor(*session, 1000);
  server_.freeze();
  const auto frozen = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return recorder_->states.size() >= 3; }, 90))
      << ::testing::PrintToString(recorder_->states);
  const auto noticed = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return recorder_->last(LiveState::Error); }, 30))
      << ::testing::PrintToString(recorder_->states);
  const auto failed = std::chrono::steady_clock::now();
  server_.thaw();
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 2, 1, 4}));
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  std::printf("frozen server: state 1 after %.1f s, state 4 after %.1f s more\n",
              seconds(noticed - frozen), seconds(failed - noticed));
  // The kit's bounds (its time-outs added up: a stall within kStallBoundSeconds, then three
  // attempts of at most 6 s), with room for a loaded machine: what is checked is that the
  // push ends at all, not how fast (the figures are printed above).
  EXPECT_LT(seconds(noticed - frozen), media::LiveSession::kStallBoundSeconds + 10);
  EXPECT_LT(seconds(failed - noticed), 18 + 10);
}

}  // namespace
