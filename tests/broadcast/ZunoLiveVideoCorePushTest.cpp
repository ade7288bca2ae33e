// The video core publishing to a local nginx RTMP ingest: the push states the room sees, what
// the ingest recorded (read back with ffprobe), a second connection on the same session, and the
// error state for an address nobody serves.
#include <gtest/gtest.h>

#include "VideoCoreFixture.h"
#include "platform/gfx/Color.h"
#include "platform/media/LiveSession.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/platform/media/StreamFacts.h"

namespace {

bool waitFor(const std::function<bool()>& p, double seconds) {
  return base::RunLoop::main().runUntil(p, seconds);
}

TEST_F(VideoCoreTest, PushStatesReachTheDelegateAndConnectAfterDisconnectPublishesAgain) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  testsupport::NginxRtmpServer server;
  ASSERT_TRUE(server.start()) << server.errorLog();
  ASSERT_TRUE(
      init(std::make_shared<FakePreview>(gfx::Size{375, 667}), {720, 1280}, server.url("core")));
  // A topic-like label as the watermark: a view whose frame is in video pixels.
  auto label = ui::View::make({100, 200, 200, 80});
  label->setBackgroundColor(gfx::Color::rgb(0, 0, 255));
  core->setWaterMarkView(label);
  core->connect();
  core->connect();  // while connecting: nothing more
  ASSERT_TRUE(waitFor([&] { return log->last(2); }, 10)) << server.errorLog();
  core->connect();  // while pushing: nothing more
  ASSERT_TRUE(waitFor([&] { return core->session()->sentMediaMs() >= 5000; }, 15));
  core->disconnect();
  ASSERT_TRUE(waitFor([&] { return log->last(3); }, 10));
  core->connect();
  ASSERT_TRUE(waitFor([&] { return log->last(2); }, 10));
  ASSERT_TRUE(waitFor([&] { return core->session()->sentMediaMs() >= 500; }, 10));
  // Disconnect and connect at once (the network came back): stopped, then pushing again.
  core->disconnect();
  core->connect();
  ASSERT_TRUE(waitFor([&] { return log->states.size() == 8 && log->last(2); }, 10))
      << ::testing::PrintToString(log->states);
  core->disconnect();
  ASSERT_TRUE(waitFor([&] { return log->last(3); }, 10));
  EXPECT_EQ(log->states, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_TRUE(log->onMain);
  core->LiveRelease();
  server.stop();
  const auto files = server.recordings();
  ASSERT_GE(files.size(), 2u);  // two pushes in one second share a recording name
  // The first push, 5 s: the stream the ingest was promised.
  const testsupport::StreamFacts f = testsupport::probeStream(files[0]);
  EXPECT_EQ(f.videoCodec, "h264");
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.height, 1280);
  EXPECT_TRUE(f.firstIsKey);
  EXPECT_LE(f.maxKeyGap, 50);
  EXPECT_EQ(f.audioCodec, "aac");
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 44100);
  const double seconds = f.lastVideo - f.firstVideo + 0.04;
  // The push's clock starts when it is published; on a slow or loaded machine the first
  // picture comes a little later.
  EXPECT_GE(seconds, 4.5);
  // Never more than the configured rate and bit rate; how close to them a busy machine keeps
  // is bench/media's figure.
  const double bitRate = f.videoBytes * 8 / seconds;
  EXPECT_LE(f.videoFrames / seconds, 25.0 + 1.5) << f.videoFrames << " frames in " << seconds;
  EXPECT_LT(bitRate, 1.4 * 1228800) << bitRate;
  EXPECT_NEAR(f.firstAudio, f.firstVideo, 0.1);
  // The view is in the pushed picture: blue (high U) inside its frame, not outside.
  const auto pic = testsupport::decodeFrameI420(files[0], 0.5);
  ASSERT_EQ(pic.size(), size_t(720 * 1280 * 3 / 2));
  const uint8_t* u = pic.data() + 720 * 1280;
  EXPECT_GT(u[(240 / 2) * 360 + 200 / 2], 200);
  EXPECT_LT(u[(700 / 2) * 360 + 500 / 2], 200);
}

TEST_F(VideoCoreTest, AnAddressNobodyServesGivesTheErrorState) {
  ASSERT_TRUE(init(
      std::make_shared<FakePreview>(gfx::Size{375, 667}), {480, 860},
      "rtmp://127.0.0.1:" + std::to_string(testsupport::NginxRtmpServer::freePort()) + "/live/x"));
  core->connect();
  ASSERT_TRUE(waitFor([&] { return log->last(4); }, 10));
  EXPECT_EQ(log->states, (std::vector<int>{1, 4}));
}

}  // namespace
