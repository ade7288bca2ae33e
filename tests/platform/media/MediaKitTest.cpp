// The kit's parts one by one: FLV tags, the send queue's drop rule, log redaction, picture
// processing, encoders into a real FLV file read back by ffprobe, and the camera's focus and
// exposure at a point.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "HostileRtmpServer.h"
#include "NginxRtmpServer.h"
#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AacEncoder.h"
#include "platform/media/BeautyFilter.h"
#include "platform/media/CameraReader.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/CaptureSession.h"
#include "platform/media/FlvTag.h"
#include "platform/media/FrameScaler.h"
#include "platform/media/H264Encoder.h"
#include "platform/media/LiveAudioCapture.h"
#include "platform/media/LiveSession.h"
#include "platform/media/LiveVideoCapture.h"
#include "platform/media/MicrophoneReader.h"
#include "platform/media/RtmpLog.h"
#include "platform/media/RtmpPublisher.h"
#include "platform/media/SendQueue.h"
#include "platform/media/SyntheticPicture.h"
#include "platform/media/VideoPipeline.h"
#include "platform/media/WatermarkBlender.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RtmpAddress.h"
#include "support/TestSupport.h"
#include "support/TestTls.h"

extern "C" {
#include <librtmp/log.h>
}

namespace {

using media::FlvTag;

TEST(FlvTagTest, SerializesHeaderWithExtendedTimestampAndPreviousSize) {
  FlvTag t = FlvTag::avcFrame({0, 0, 0, 1, 0x65}, true, 0x01234567);
  const auto bytes = t.serialize();
  ASSERT_EQ(bytes.size(), 11 + t.body.size() + 4);
  EXPECT_EQ(bytes[0], 9);
  EXPECT_EQ(bytes[3], t.body.size());
  // Lower 24 bits, then the upper 8 in the extended byte.
  EXPECT_EQ(bytes[4], 0x23);
  EXPECT_EQ(bytes[5], 0x45);
  EXPECT_EQ(bytes[6], 0x67);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[bytes.size() - 1], 11 + t.body.size());
}

TEST(FlvTagTest, MarksKeyFramesAndSequenceHeaders) {
  struct Case {
    FlvTag tag;
    uint8_t first, second;
    bool key, header;
  } cases[] = {
      {FlvTag::avcSequenceHeader({1, 0x64, 0, 0x1f}, 0), 0x17, 0, true, true},
      {FlvTag::avcFrame({1}, true, 40), 0x17, 1, true, false},
      {FlvTag::avcFrame({1}, false, 80), 0x27, 1, false, false},
      {FlvTag::aacSequenceHeader({0x12, 0x10}, 44100, 2, 0), 0xAF, 0, false, true},
      {FlvTag::aacFrame({1, 2}, 44100, 2, 23), 0xAF, 1, false, false},
  };
  for (const auto& c : cases) {
    ASSERT_GE(c.tag.body.size(), 2u);
    EXPECT_EQ(c.tag.body[0], c.first);
    EXPECT_EQ(c.tag.body[1], c.second);
    EXPECT_EQ(c.tag.keyframe, c.key);
    EXPECT_EQ(c.tag.sequenceHeader, c.header);
  }
}

FlvTag video(uint32_t ms, bool key) {
  return FlvTag::avcFrame({1, 2, 3}, key, ms);
}
FlvTag audio(uint32_t ms) {
  return FlvTag::aacFrame({1, 2}, 44100, 2, ms);
}

TEST(SendQueueTest, DropsQueuedInterFramesButNeverAudioOrKeyFramesWhenBehind) {
  media::SendQueue q(300);
  int reported = 0;
  q.setDropHandler([&](int n) { reported += n; });
  q.push(FlvTag::avcSequenceHeader({1}, 0));
  q.push(video(0, true));
  for (uint32_t t = 40; t <= 280; t += 40) {
    q.push(video(t, false));
    q.push(audio(t));
  }
  EXPECT_EQ(q.droppedVideoFrames(), 0u);
  // Past 300 ms of queued media: the next inter frame finds the network behind.
  q.push(video(320, false));
  q.push(video(360, false));  // depends on a dropped one: dropped too
  q.push(audio(360));
  q.push(video(400, true));  // a key frame: the stream can go on from here
  EXPECT_EQ(q.droppedVideoFrames(), 9u);
  EXPECT_EQ(reported, 9);
  std::vector<std::pair<int, uint32_t>> left;
  while (auto t = q.pop(0))
    left.push_back({int(t->type), t->timestampMs});
  // The network caught up: inter frames flow again.
  q.push(video(440, false));
  while (auto t = q.pop(0))
    left.push_back({int(t->type), t->timestampMs});
  EXPECT_EQ(q.droppedVideoFrames(), 9u);
  int audioCount = 0, keyCount = 0;
  for (auto& [type, ms] : left) {
    if (type == 8)
      ++audioCount;
    if (type == 9 && (ms == 0 || ms == 400))
      ++keyCount;
  }
  EXPECT_EQ(audioCount, 8);
  EXPECT_EQ(keyCount, 3);  // sequence header and both key frames
  EXPECT_EQ(left.back(), (std::pair<int, uint32_t>{9, 440}));
}

TEST(SendQueueTest, CloseWakesAWaiterAndClearStartsAfresh) {
  media::SendQueue q;
  q.push(audio(0));
  q.close();
  EXPECT_FALSE(q.pop(5).has_value());  // closed: answers at once
  q.reopen();
  q.clear();
  EXPECT_EQ(q.size(), 0u);
  q.push(audio(1));
  EXPECT_TRUE(q.pop(0).has_value());
}

TEST(RtmpLogTest, LibrtmpLinesNeverCarryTheAddressOrKey) {
  media::RtmpLog::install();
  media::RtmpLog::publishing();
  std::vector<std::string> lines;
  base::Log::setSink([&](const std::string& l) { lines.push_back(l); });
  media::RtmpLog::addSecret("s3cr3t-key");
  RTMP_Log(RTMP_LOGERROR, "failed for %s and %s", "rtmp://host:1935/live/s3cr3t-key",
           "playpath s3cr3t-key");
  RTMP_Log(RTMP_LOGDEBUG, "debug lines are not shown: %s", "s3cr3t-key");
  base::Log::setSink(nullptr);
  media::RtmpLog::removeSecret("s3cr3t-key");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("s3cr3t"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("host:1935"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("rtmp://***"), std::string::npos) << lines[0];
}

TEST(RtmpLogTest, AKeyAcrossTheLengthLimitIsMaskedBeforeTheLineIsCut) {
  media::RtmpLog::install();
  media::RtmpLog::publishing();
  std::vector<std::string> lines;
  base::Log::setSink([&](const std::string& l) { lines.push_back(l); });
  media::RtmpLog::addSecret("long-stream-key-0123456789");
  // The key starts a few bytes before the 1024th byte of the formatted line.
  const std::string filler(1015, 'x');
  RTMP_Log(RTMP_LOGERROR, "%s%s tail", filler.c_str(), "long-stream-key-0123456789");
  base::Log::setSink(nullptr);
  media::RtmpLog::removeSecret("long-stream-key-0123456789");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].size(), media::RtmpLog::kMaxLineBytes);
  EXPECT_EQ(lines[0].find("long-str"), std::string::npos);
  EXPECT_EQ(lines[0].find("long"), std::string::npos);
}

TEST(RtmpLogTest, SocketFailuresReachTheLogInWords) {
  media::RtmpLog::install();
  std::vector<std::string> lines;
  base::Log::setSink([&](const std::string& l) {
    if (l.rfind("rtmp error: ", 0) == 0)  // not the ends of the outages
      lines.push_back(l);
  });
  // Each of another outage, so that each reaches the terminal.
  media::RtmpLog::publishing();
  RTMP_Log(RTMP_LOGERROR, "%s, RTMP send error %d (%d bytes)", "WriteN", 32, 42);
  media::RtmpLog::publishing();
  RTMP_Log(RTMP_LOGERROR, "%s, RTMP send error %d (%d bytes)", "WriteN", 104, 7);
  media::RtmpLog::publishing();
  RTMP_Log(RTMP_LOGERROR, "%s, RTMP recv error %d", "ReadN", 110);
  media::RtmpLog::publishing();
  RTMP_Log(RTMP_LOGERROR, "%s, failed to connect socket. %d (%s)", "RTMP_Connect0", 111,
           "Connection refused");
  base::Log::setSink(nullptr);
  const std::vector<std::string> expected = {
      "rtmp error: could not send 42 bytes to the ingest: the ingest closed the connection "
      "(socket error 32)",
      "rtmp error: could not send 7 bytes to the ingest: the ingest reset the connection "
      "(socket error 104)",
      "rtmp error: could not read from the ingest: the ingest did not answer in time "
      "(socket error 110)",
      "rtmp error: RTMP_Connect0, failed to connect socket. 111 (Connection refused)",
  };
  EXPECT_EQ(lines, expected);
}

// An ingest that stops fails every queued write, then the reads and the reconnects: the terminal
// hears of the outage once, and of its end when a publish begins again, counted from its first
// line; the app's log keeps every line, and the next outage after a publish began is told
// again, whether librtmp or the push tells it first.
TEST(RtmpLogTest, AnOutageIsOneLineInTheTerminalAndWholeInTheAppsLog) {
  media::RtmpLog::install();
  media::RtmpLog::publishing();  // past any outage an earlier test left
  base::ScopedManualClock clock;
  testsupport::TempDir folder;
  const auto logFile = folder.path() / "app.log";
  ASSERT_EQ(base::Log::setFile(logFile), "");
  std::vector<std::string> terminal;
  base::Log::setSink([&](const std::string& l) { terminal.push_back(l); });
  auto outage = [] {
    for (int bytes = 1; bytes <= 8; ++bytes)
      RTMP_Log(RTMP_LOGERROR, "%s, RTMP send error %d (%d bytes)", "WriteN", bytes < 5 ? 32 : 104,
               100 * bytes);
    RTMP_Log(RTMP_LOGERROR, "%s, RTMP recv error %d", "ReadN", 104);
    RTMP_Log(RTMP_LOGERROR, "%s, RTMP recv error %d", "ReadN", 110);
    for (int i = 0; i < 3; ++i)
      RTMP_Log(RTMP_LOGERROR, "%s, failed to connect socket. %d (%s)", "RTMP_Connect0", 111,
               "Connection refused");
  };
  media::RtmpLog::publishing();
  outage();
  clock.advance(0.5);
  media::RtmpLog::pushLost("the RTMP server closed the connection");
  clock.advance(3.2);
  media::RtmpLog::publishing();
  outage();
  clock.advance(62);
  media::RtmpLog::publishing();
  media::RtmpLog::pushLost("the RTMP server closed the connection");
  outage();
  clock.advance(1);
  media::RtmpLog::publishing();
  media::RtmpLog::publishing();  // an outage that was not told has no end to tell
  base::Log::setSink(nullptr);
  base::Log::setFile({});
  const std::string first =
      "rtmp error: could not send 100 bytes to the ingest: the ingest closed the connection "
      "(socket error 32)";
  EXPECT_EQ(
      terminal,
      (std::vector<std::string>{
          first, "rtmp: the push is back after 3.7 s", first, "rtmp: the push is back after 62.0 s",
          "rtmp error: the push lost its connection: the RTMP server closed the connection",
          "rtmp: the push is back after 1.0 s"}));
  std::istringstream file(base::FileUtil::readFile(logFile).value_or(""));
  std::vector<std::string> logged;
  for (std::string line; std::getline(file, line);)
    logged.push_back(line);
  ASSERT_EQ(logged.size(), 3u * 13 + 2 + 3);
  EXPECT_NE(logged[7].find("could not send 800 bytes"), std::string::npos) << logged[7];
  EXPECT_NE(logged[7].find("(socket error 104)"), std::string::npos) << logged[7];
}

TEST(RtmpPublisherTest, TheStreamKeyIsTheLastPathPartWhateverTheQueryHolds) {
  const std::pair<const char*, const char*> cases[] = {
      {"rtmp://127.0.0.1:1935/live/key", "key"},
      {"rtmp://host/live/key?token=a/b/c", "key?token=a/b/c"},
      {"rtmps://host:443/app/k?x=1", "k?x=1"},
      {"rtmp://host?token=a/b", nullptr},
      {"rtmp://host", nullptr},
  };
  for (const auto& [url, key] : cases) {
    const std::string address = url;
    const size_t at = media::RtmpPublisher::streamKeyOffset(address);
    if (!key)
      EXPECT_EQ(at, std::string::npos) << url;
    else
      EXPECT_EQ(at == std::string::npos ? "" : address.substr(at), key) << url;
  }
}

TEST(RtmpPublisherTest, AcceptsOnlyCompleteRtmpAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"rtmp://127.0.0.1:1935/live/key", true},
      {"rtmps://example.test/app/key?token=1", true},
      {"http://127.0.0.1/live/key", false},
      {"rtmp://127.0.0.1/live/", false},
      {"rtmp://127.0.0.1/live", false},
      {"rtmp:///live/key", false},
      {"rtmp://host/live/key with space", false},
      {"", false},
      // librtmp reads a port above 65535 as its default one.
      {"rtmp://127.0.0.1:65535/live/key", true},
      {"rtmp://127.0.0.1:99999/live/key", false},
      {"rtmp://127.0.0.1:0/live/key", false},
      {"rtmp://127.0.0.1:/live/key", false},
      {"rtmp://127.0.0.1:19x5/live/key", false},
      {"rtmp://:1935/live/key", false},
      {"rtmp://h/live?key=1/2", false},
      {"rtmp://a/b/c rtmp://d/e/f", false},
  };
  for (auto& [url, ok] : cases)
    EXPECT_EQ(media::RtmpPublisher::isValidUrl(url), ok) << url;
  // librtmp builds its publish commands, which carry the stream, in 1 KB buffers: a longer
  // stream connects and never publishes.
  const std::string app = "rtmp://127.0.0.1/live/";
  EXPECT_TRUE(media::RtmpPublisher::isValidUrl(app + std::string(net::kMaxRtmpStreamBytes, 'k')));
  EXPECT_FALSE(
      media::RtmpPublisher::isValidUrl(app + std::string(net::kMaxRtmpStreamBytes + 1, 'k')));
  EXPECT_FALSE(media::RtmpPublisher::isValidUrl(app + std::string(2020, 'k')));
  EXPECT_FALSE(media::RtmpPublisher::isValidUrl("rtmp://" + std::string(1100, 'h') + "/a/k"));
  media::RtmpPublisher p;
  std::string error;
  EXPECT_FALSE(p.connect("ftp://x/y/z", 1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(p.send(FlvTag::aacFrame({1}, 44100, 2, 0), &error));
}

TEST(RtmpPublisherTest, ReadsTheServersStatusAndCloseCommands) {
  const struct {
    const char* seed;
    media::RtmpPublisher::ServerCommand verdict;
    const char* code;
  } cases[] = {
      {"status-error", media::RtmpPublisher::ServerCommand::StreamEnded,
       "NetStream.Publish.BadName"},
      {"status-start", media::RtmpPublisher::ServerCommand::Other, "NetStream.Publish.Start"},
      {"close", media::RtmpPublisher::ServerCommand::Close, ""},
      {"truncated", media::RtmpPublisher::ServerCommand::Other, ""},
      {"long-length", media::RtmpPublisher::ServerCommand::Other, ""},
  };
  for (const auto& c : cases) {
    std::ifstream in(testsupport::sourceDir() / "fuzz/media/corpus/rtmp" / c.seed,
                     std::ios::binary);
    const std::vector<uint8_t> body((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    ASSERT_FALSE(body.empty()) << c.seed;
    std::string code;
    EXPECT_EQ(media::RtmpPublisher::inspectServerCommand(body.data(), body.size(), &code),
              c.verdict)
        << c.seed;
    EXPECT_EQ(code, c.code) << c.seed;
  }
}

// AMF0 pieces of a command, as an ingest sends them.
std::vector<uint8_t> amfCommand(const std::string& name, const std::vector<uint8_t>& values) {
  std::vector<uint8_t> body;
  media::amf0::putString(body, name);
  media::amf0::putNumber(body, 0);
  body.insert(body.end(), values.begin(), values.end());
  return body;
}
std::vector<uint8_t> amfObject(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& props,
    bool ended = true) {
  std::vector<uint8_t> out = {0x03};
  for (const auto& [key, value] : props) {
    media::amf0::putKey(out, key);
    out.insert(out.end(), value.begin(), value.end());
  }
  if (ended)
    out.insert(out.end(), {0, 0, 9});
  return out;
}
std::vector<uint8_t> amfText(const std::string& text) {
  std::vector<uint8_t> out;
  media::amf0::putString(out, text);
  return out;
}
// `levels` objects, each holding a level and then the one inside it, the innermost a code, or
// a code cut short when `garbled`.
std::vector<uint8_t> amfNested(int levels, bool garbled) {
  std::vector<uint8_t> inner = amfText("NetStream.Publish.Start");
  if (garbled)
    inner.resize(inner.size() - 10);
  for (int i = 0; i < levels; ++i)
    inner = amfObject({{"level", amfText("status")}, {"code", inner}}, !(garbled && i == 0));
  return inner;
}

// What librtmp can read of a command, told without reading it with librtmp's reader: the
// verdict it would give, and nothing kept of a command it could not read, however deep the
// value that failed lay.
TEST(RtmpPublisherTest, TellsWhetherACommandCanBeReadAndKeepsNothingOfOneThatCannot) {
  const std::vector<uint8_t> info =
      amfObject({{"level", amfText("status")}, {"code", amfText("NetStream.Publish.Start")}});
  std::vector<uint8_t> status = {0x05};  // no command object, then the information
  status.insert(status.end(), info.begin(), info.end());
  std::vector<uint8_t> ecma = {0x08, 0, 0, 0, 1};
  media::amf0::putKey(ecma, "code");
  ecma.insert(ecma.end(), {0x05, 0, 0, 9});
  const struct {
    const char* name;
    std::vector<uint8_t> body;
    bool readable;
  } cases[] = {
      {"an onStatus with its information", amfCommand("onStatus", status), true},
      {"one cut short inside its information",
       amfCommand("onStatus", std::vector<uint8_t>(status.begin(), status.end() - 12)), false},
      {"a string cut short three objects deep", amfCommand("_result", amfNested(3, true)), false},
      {"objects 32 deep", amfCommand("_result", amfNested(32, false)), true},
      {"objects 33 deep", amfCommand("_result", amfNested(33, false)), false},
      {"an ECMA array", amfCommand("_result", ecma), true},
      {"a strict array of two values holding one", amfCommand("_result", {0x0a, 0, 0, 0, 2, 0x05}),
       false},
      {"an AMF3 value", amfCommand("_result", {0x11, 0x01}), false},
      {"a name that is a number", {0x00, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::RtmpPublisher::isReadableCommand(c.body.data(), c.body.size()), c.readable);
  }
  // librtmp's reader keeps room for 16 properties (768 bytes) of each object that a failing value
  // lay in, and loses it: a thousand of each command below would leave 3 MB behind. Under
  // AddressSanitizer the leak check at exit tells instead (the allocator's figures are its own
  // there).
  for (const auto& garbled : {cases[1].body, cases[2].body}) {
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i)
      ASSERT_FALSE(media::RtmpPublisher::isReadableCommand(garbled.data(), garbled.size()));
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 64 * 1024) << (after - before) << " bytes kept";
  }
}

double stddevRegion(const media::VideoFrame& f, int x0, int y0, int w, int h) {
  double s = 0, ss = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const double v = f.y()[y * f.strideY() + x];
      s += v;
      ss += v * v;
    }
  const double n = double(w) * h;
  return std::sqrt(std::max(0.0, ss / n - (s / n) * (s / n)));
}

media::VideoFrame noisyStep(int w, int h) {
  // Left half dark, right half bright, both with fine grain like skin texture.
  media::VideoFrame f(w, h);
  f.fill(0, 128, 128);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(-6, 6);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f.y()[y * w + x] = uint8_t((x < w / 2 ? 60 : 190) + d(rng));
  return f;
}

TEST(BeautyFilterTest, SmoothsFlatAreasAndKeepsEdges) {
  double previous = 1e9;
  for (double level : {0.0, 0.5, 1.0}) {
    media::VideoFrame f = noisyStep(320, 240);
    const double before = stddevRegion(f, 20, 20, 100, 100);
    media::BeautyFilter().apply(f, level);
    const double after = stddevRegion(f, 20, 20, 100, 100);
    EXPECT_LT(after, before) << level;
    EXPECT_LE(after, previous + 1e-9) << "a higher level smooths at least as much";
    previous = after;
    // The edge stays sharp: two pixels either side keep their levels.
    const int row = 120 * 320;
    EXPECT_NEAR(f.y()[row + 157], 60, 12) << level;
    EXPECT_NEAR(f.y()[row + 162], 190, 12) << level;
  }
  media::VideoFrame tiny(2, 2);
  tiny.fill(100, 128, 128);
  media::BeautyFilter().apply(tiny, 1.0);  // tiny pictures and NaN levels are safe
  media::BeautyFilter().apply(tiny, std::nan(""));
  EXPECT_EQ(tiny.y()[0], 100);
}

std::shared_ptr<media::WatermarkImage> solid(int w,
                                             int h,
                                             uint8_t r,
                                             uint8_t g,
                                             uint8_t b,
                                             uint8_t a) {
  auto img = std::make_shared<media::WatermarkImage>();
  img->width = w;
  img->height = h;
  img->rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < img->rgba.size(); i += 4) {
    img->rgba[i] = r;
    img->rgba[i + 1] = g;
    img->rgba[i + 2] = b;
    img->rgba[i + 3] = a;
  }
  return img;
}

TEST(WatermarkBlenderTest, BlendsAtItsFrameAndClipsToThePicture) {
  media::VideoFrame f(200, 100);
  f.fill(16, 128, 128);  // black
  auto img = solid(10, 10, 255, 255, 255, 255);
  img->x = 20;
  img->y = 10;
  img->frameWidth = 40;  // drawn larger than the image
  img->frameHeight = 20;
  media::WatermarkBlender b;
  b.setImage(img);
  b.blend(f);
  EXPECT_EQ(f.y()[15 * 200 + 30], 235);  // inside: white
  EXPECT_EQ(f.y()[15 * 200 + 59], 235);
  EXPECT_EQ(f.y()[15 * 200 + 61], 16);  // right of the frame
  EXPECT_EQ(f.y()[35 * 200 + 30], 16);  // below it

  // Half transparent: half way between.
  f.fill(16, 128, 128);
  b.setImage(solid(4, 4, 255, 255, 255, 128));
  b.blend(f);
  EXPECT_NEAR(f.y()[1 * 200 + 1], 126, 2);

  // Hanging over the corner, or an image whose buffer is too short: no harm.
  auto over = solid(50, 50, 255, 0, 0, 255);
  over->x = 180;
  over->y = -20;
  b.setImage(over);
  b.blend(f);
  auto broken = solid(50, 50, 255, 0, 0, 255);
  broken->rgba.resize(10);
  b.setImage(broken);
  EXPECT_FALSE(b.hasImage());
  auto huge = solid(4, 4, 255, 0, 0, 255);
  huge->frameWidth = 1e9;  // would need gigabytes
  huge->frameHeight = 1e9;
  b.setImage(huge);
  EXPECT_FALSE(b.hasImage());
  b.setImage(nullptr);
  EXPECT_FALSE(b.hasImage());
}

TEST(FrameScalerTest, CropsToTheTargetAspectBeforeScaling) {
  struct Case {
    int w, h, tw, th, x, y, cw, ch;
  } cases[] = {
      {720, 1280, 720, 1280, 0, 0, 720, 1280},   // same size
      {1280, 720, 720, 1280, 438, 0, 404, 720},  // landscape camera into a portrait push
      {720, 1280, 480, 860, 2, 0, 714, 1280},    // slightly narrower target
      {720, 1280, 1280, 720, 0, 438, 720, 404},
  };
  for (const auto& c : cases) {
    int x, y, cw, ch;
    media::FrameScaler::cropRect(c.w, c.h, c.tw, c.th, x, y, cw, ch);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(cw, c.cw);
    EXPECT_EQ(ch, c.ch);
  }
  media::VideoFrame src(720, 1280), dst(480, 860);
  src.fill(50, 128, 128);
  // A bright band through the middle stays in the middle.
  for (int y = 600; y < 680; ++y)
    for (int x = 0; x < 720; ++x)
      src.y()[y * 720 + x] = 200;
  src.timeMs = 1234;
  media::FrameScaler s;
  ASSERT_TRUE(s.scale(src, dst));
  EXPECT_EQ(dst.timeMs, 1234);
  EXPECT_GT(dst.y()[430 * 480 + 240], 190);
  EXPECT_LT(dst.y()[100 * 480 + 240], 60);
}

// The capture thread hands its own picture to the pipeline: at the pushed size it is worked on
// in place and must come out as the copying path makes it; at another size it is scaled into
// the pipeline's picture and left alone.
TEST(VideoPipelineTest, InPlaceAtThePushedSizeMatchesTheCopyingPath) {
  media::SyntheticPicture picture;
  auto make = [&](int w, int h) {
    media::VideoFrame f(w, h);
    picture.render(f, 12.34, false, false);
    f.timeMs = 777;
    return f;
  };
  auto setUp = [](media::VideoPipeline& p) {
    p.setBeautyFace(true);
    p.setBeautyLevel(0.7);
    auto mark = solid(40, 20, 255, 0, 0, 255);
    mark->x = 10;
    mark->y = 30;
    p.setWatermark(mark);
  };
  media::VideoPipeline copying(480, 860), inPlace(480, 860);
  setUp(copying);
  setUp(inPlace);
  const media::VideoFrame source = make(480, 860);
  media::VideoFrame captured = source;
  const media::VideoFrame& expected = copying.process(source);
  const media::VideoFrame& got = inPlace.processInPlace(captured);
  EXPECT_EQ(&got, &captured);
  EXPECT_EQ(got.timeMs, 777);
  ASSERT_EQ(got.width(), expected.width());
  EXPECT_TRUE(std::equal(got.y(), got.y() + 480 * 860 * 3 / 2, expected.y()));
  EXPECT_FALSE(std::equal(got.y(), got.y() + 480 * 860, source.y()));  // beauty and mark ran

  media::VideoFrame larger = make(720, 1280);
  const media::VideoFrame before = larger;
  const media::VideoFrame& scaled = inPlace.processInPlace(larger);
  EXPECT_NE(&scaled, &larger);
  EXPECT_EQ(scaled.width(), 480);
  EXPECT_EQ(scaled.timeMs, 777);
  EXPECT_TRUE(std::equal(larger.y(), larger.y() + 720 * 1280 * 3 / 2, before.y()));
}

// The encoder's threads each encode one slice of a frame: two, however many cores the machine
// has (the slices of a frame show how many threads shared it).
TEST(EncodersTest, AFrameIsEncodedInTwoSlicesWhateverTheCores) {
  media::H264Encoder h264;
  media::H264Encoder::Settings s;
  s.width = 720;
  s.height = 1280;
  ASSERT_TRUE(h264.open(s));
  media::SyntheticPicture picture;
  media::VideoFrame frame(720, 1280);
  picture.render(frame, 0, false, false);
  media::H264Encoder::Packet p;
  ASSERT_TRUE(h264.encode(frame, p));
  // Length-prefixed units; slices of pictures are types 1 and 5.
  int slices = 0;
  for (size_t at = 0; at + 4 < p.data.size();) {
    const size_t length = size_t(p.data[at]) << 24 | size_t(p.data[at + 1]) << 16 |
                          size_t(p.data[at + 2]) << 8 | p.data[at + 3];
    const int type = p.data[at + 4] & 0x1F;
    slices += type == 1 || type == 5;
    at += 4 + length;
  }
  EXPECT_EQ(slices, 2);
}

// Encodes synthetic audio and video into an FLV file, with the clock starting just below the
// 24-bit limit so that the extended timestamp byte is exercised, and reads it back.
TEST(EncodersTest, ProduceAnFlvThatFfprobeReadsAcrossThe24BitTimestampLimit) {
  media::H264Encoder h264;
  media::H264Encoder::Settings s;
  s.width = 320;
  s.height = 576;
  s.keyframeInterval = 50;
  ASSERT_TRUE(h264.open(s));
  media::AacEncoder aac;
  ASSERT_TRUE(aac.open(44100, 2, 64000));
  EXPECT_GE(aac.audioSpecificConfig().size(), 2u);

  testsupport::TempDir dir;
  const auto path = dir.path() / "clip.flv";
  std::ofstream out(path, std::ios::binary);
  auto write = [&](const FlvTag& t) {
    const auto b = t.serialize();
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  const auto header = FlvTag::fileHeader(true, true);
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  const uint32_t base = 0xFFFFFF - 1000;
  write(FlvTag::metadata(320, 576, 25, 1228.8, 44100, 2, 64));
  write(FlvTag::avcSequenceHeader(h264.decoderConfiguration(), base));
  write(FlvTag::aacSequenceHeader(aac.audioSpecificConfig(), 44100, 2, base));
  media::SyntheticPicture picture;
  media::VideoFrame frame(320, 576);
  std::vector<float> pcm(1024 * 2);
  std::vector<media::AacEncoder::Packet> packets;
  int64_t audioPackets = 0, samples = 0;
  int keyframes = 0;
  for (int i = 0; i < 75; ++i) {  // 3 s
    const uint32_t ms = base + uint32_t(i * 40);
    picture.render(frame, i * 0.04, false, false);
    media::H264Encoder::Packet p;
    ASSERT_TRUE(h264.encode(frame, p));
    ASSERT_FALSE(p.data.empty());
    keyframes += p.keyframe;
    if (i == 0) {
      EXPECT_TRUE(p.keyframe);
    }
    write(FlvTag::avcFrame(p.data, p.keyframe, ms));
    while (samples * 1000 / 44100 <= (i + 1) * 40) {
      media::LiveAudioCapture::tone(pcm.data(), 1024, 2, 44100, samples);
      samples += 1024;
      packets.clear();
      ASSERT_TRUE(aac.encode(pcm.data(), 1024, packets));
      for (auto& a : packets)
        write(FlvTag::aacFrame(a.data, 44100, 2,
                               base + uint32_t(audioPackets++ * 1024 * 1000 / 44100)));
    }
  }
  EXPECT_EQ(keyframes, 2);  // frames 0 and 50
  out.close();

  const auto j = nlohmann::json::parse(testsupport::ffprobeJson(path), nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  int videoPackets = 0;
  double last = -1;
  bool monotonic = true;
  for (const auto& p : j["packets"]) {
    if (p.value("codec_type", "") != "video")
      continue;
    const double t = std::stod(p.value("pts_time", "0"));
    monotonic = monotonic && t > last;
    last = t;
    ++videoPackets;
  }
  EXPECT_EQ(videoPackets, 75);
  EXPECT_TRUE(monotonic);
  EXPECT_NEAR(last, (base + 74 * 40) / 1000.0, 0.002);
  bool sawAac = false;
  for (const auto& st : j["streams"]) {
    if (st.value("codec_name", "") != "aac")
      continue;
    sawAac = true;
    EXPECT_EQ(st.value("channels", 0), 2);
    EXPECT_EQ(st.value("sample_rate", ""), "44100");
  }
  EXPECT_TRUE(sawAac);
}

// The camera and microphone readers on libavdevice's filter-graph input, which stands in for a
// device: decoding, pixel-format conversion and resampling are the same code paths.
TEST(DeviceReadersTest, CameraPicturesBecomeI420AndMicrophoneSoundStereoFloat) {
  struct Case {
    const char* graph;
    int w, h;
  } cases[] = {
      {"testsrc2=size=1280x720:rate=25", 1280, 720},  // planar YUV already
      {"testsrc=size=640x360:rate=25", 640, 360},     // RGB: converted
  };
  for (const auto& c : cases) {
    media::CameraReader camera;
    std::string error;
    ASSERT_TRUE(camera.open(c.graph, {"1280x720"}, 25, &error, "lavfi")) << c.graph << error;
    EXPECT_EQ(camera.width(), c.w);
    EXPECT_EQ(camera.height(), c.h);
    media::VideoFrame f;
    ASSERT_TRUE(camera.read(f));
    ASSERT_EQ(f.width(), c.w);
    ASSERT_EQ(f.height(), c.h);
    EXPECT_GT(stddevRegion(f, 0, 0, c.w, c.h), 10.0) << "a picture, not a flat fill";
  }
  media::CameraReader missing;
  std::string error;
  EXPECT_FALSE(missing.open("/nonexistent/video7", {"1280x720"}, 25, &error));
  EXPECT_FALSE(error.empty());

  media::MicrophoneReader mic;
  ASSERT_TRUE(mic.openInput("lavfi", "sine=frequency=1000:sample_rate=48000", 44100, 2, &error))
      << error;
  std::vector<float> pcm;
  while (pcm.size() < 4410 * 2)
    ASSERT_TRUE(mic.read(pcm));
  double energy = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    EXPECT_FLOAT_EQ(pcm[i], pcm[i + 1]);  // mono spread to both channels
    energy += pcm[i] * pcm[i];
  }
  EXPECT_GT(energy / (pcm.size() / 2), 0.001);
}

class CaptureFocusTest : public ::testing::Test {
 protected:
  std::vector<std::shared_ptr<media::CaptureDevice>> devices =
      media::CaptureDevice::videoDevices(false);
  media::LiveVideoCapture capture{media::LiveVideoConfiguration{}, devices};
};

TEST_F(CaptureFocusTest, FocusScansOnceAtThePointWhereSupported) {
  auto back = capture.device();
  ASSERT_EQ(back->position(), media::CaptureDevicePosition::Back);
  capture.focusAtPoint({0.25, 0.75});
  EXPECT_EQ(back->focusPointOfInterest(), (gfx::Point{0.25, 0.75}));
  EXPECT_EQ(back->focusMode(), media::FocusMode::AutoFocus);

  // The front camera has no focus point: nothing changes.
  capture.setCaptureDevicePosition(media::CaptureDevicePosition::Front);
  auto front = capture.device();
  capture.focusAtPoint({0.1, 0.1});
  EXPECT_EQ(front->focusPointOfInterest(), (gfx::Point{0.5, 0.5}));

  // A device that refuses its configuration lock stays as it was.
  capture.setCaptureDevicePosition(media::CaptureDevicePosition::Back);
  back->setRefusesLock(true);
  capture.focusAtPoint({0.9, 0.9});
  capture.exposeAtPoint({0.9, 0.9});
  EXPECT_EQ(back->focusPointOfInterest(), (gfx::Point{0.25, 0.75}));
  EXPECT_EQ(back->exposurePointOfInterest(), (gfx::Point{0.5, 0.5}));
}

TEST_F(CaptureFocusTest, ExposureFollowsThePointUntilSettledThenLocksOnTheMainQueue) {
  auto d = capture.device();
  capture.exposeAtPoint({0.3, 0.6});
  EXPECT_EQ(d->exposurePointOfInterest(), (gfx::Point{0.3, 0.6}));
  EXPECT_EQ(d->exposureMode(), media::ExposureMode::ContinuousAutoExposure);
  EXPECT_TRUE(d->isAdjustingExposure());
  for (int i = 0; i < media::CaptureDevice::kExposureSettleFrames; ++i)
    d->frameCaptured();
  EXPECT_FALSE(d->isAdjustingExposure());
  // The lock waits for the main queue.
  EXPECT_EQ(d->exposureMode(), media::ExposureMode::ContinuousAutoExposure);
  base::RunLoop::main().runPending();
  EXPECT_EQ(d->exposureMode(), media::ExposureMode::Locked);

  // Another observer's settling is not ours to act on.
  int others = 0;
  int token;
  d->addExposureObserver(&token, [&](bool, const void* ctx) { others += ctx == &token; });
  capture.exposeAtPoint({0.5, 0.5});
  for (int i = 0; i < media::CaptureDevice::kExposureSettleFrames; ++i)
    d->frameCaptured();
  base::RunLoop::main().runPending();
  EXPECT_EQ(others, 1);
  EXPECT_EQ(d->exposureMode(), media::ExposureMode::Locked);
}

TEST_F(CaptureFocusTest, TorchOnlyOnACameraThatHasOne) {
  capture.setTorch(true);
  EXPECT_TRUE(capture.torch());
  capture.setCaptureDevicePosition(media::CaptureDevicePosition::Front);
  capture.setTorch(true);
  EXPECT_FALSE(capture.torch());
}

TEST(LiveSessionTest, RefusesToCaptureWhenTheOrientationDisagrees) {
  struct Case {
    bool landscape;
    media::InterfaceOrientation bar;
    bool starts;
  } cases[] = {
      {false, media::InterfaceOrientation::Portrait, true},
      {false, media::InterfaceOrientation::PortraitUpsideDown, true},
      {false, media::InterfaceOrientation::LandscapeLeft, false},
      {true, media::InterfaceOrientation::LandscapeRight, true},
      {true, media::InterfaceOrientation::Portrait, false},
      {true, media::InterfaceOrientation::Unknown, false},
  };
  for (const auto& c : cases) {
    media::LiveVideoConfiguration video;
    video.landscape = c.landscape;
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    options.interfaceOrientation = [bar = c.bar] { return bar; };
    auto s = media::LiveSession::make({}, video, options);
    EXPECT_EQ(s->setRunning(true), c.starts) << c.landscape << " " << int(c.bar);
    EXPECT_EQ(s->running(), c.starts);
    EXPECT_EQ(s->lastError().empty(), c.starts);
    s->setRunning(false);
  }
}

class StateLog : public media::LiveSessionDelegate {
 public:
  void liveSessionStateDidChange(media::LiveSession&, media::LiveState s) override {
    states.push_back(int(s));
  }
  std::vector<int> states;
};

// A server that takes the TCP connection and then says nothing.
class SilentServer {
 public:
  SilentServer() { fd_ = testsupport::listenOnLoopback(8, &port_); }
  ~SilentServer() { close(fd_); }
  int port() const { return port_; }
  std::string url() const { return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/k"; }
  // A client's connection is made and waits to be accepted: it is in its handshake.
  bool connectionWaiting() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A server that takes no connection at all: its accept queue is full, so a connect waits
// for its SYN to be answered until it gives up.
class BlackHoleServer {
 public:
  BlackHoleServer() {
    fd_ = testsupport::listenOnLoopback(0, &port_);
    if (fd_ < 0)
      return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port_));
    // Fill the queue until a connect no longer completes.
    for (int i = 0; i < 16; ++i) {
      const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      fillers_.push_back(c);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      pollfd p{c, POLLOUT, 0};
      if (poll(&p, 1, 200) == 0) {
        full_ = true;
        break;
      }
    }
  }
  ~BlackHoleServer() {
    for (int c : fillers_)
      close(c);
    close(fd_);
  }
  bool full() const { return full_; }
  std::string url() const { return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/k"; }
  // Some socket of this machine has sent its SYN to this server and waits for the answer (as
  // the kernel's table of TCP sockets shows: state 02, SYN_SENT).
  bool synWaiting() const {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char remote[16];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port_);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, peer, state;
      fields >> slot >> local >> peer >> state;
      if (peer == remote && state == "02")
        return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool full_ = false;
  std::vector<int> fillers_;
};

TEST(LiveSessionTest, ASilentServerEndsInErrorWithinTheTimeOut) {
  SilentServer server;
  auto log = std::make_shared<StateLog>();
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  options.connectTimeoutSeconds = 1;
  auto s = media::LiveSession::make({}, {}, options);
  s->setDelegate(log);
  s->startLive({server.url()});
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return log->states.size() == 2; }, 10));
  EXPECT_EQ(log->states, (std::vector<int>{1, 4}));
}

// Ending a broadcast on a bad network: the release returns without waiting for the connect,
// whatever the connect is waiting for (the SYN's answer, or the handshake's). The connect
// could wait 30 s; a release bounded by far less than that did not wait for it. (How fast it
// returns is a benchmark's figure.)
TEST(LiveSessionTest, ReleasingWhileConnectingDoesNotWaitForTheConnect) {
  SilentServer silent;
  BlackHoleServer blackHole;
  ASSERT_TRUE(blackHole.full());
  struct Case {
    std::string url;
    std::function<bool()> connecting;
  };
  const Case cases[] = {
      {silent.url(), [&] { return silent.connectionWaiting(); }},
      {blackHole.url(), [&] { return blackHole.synWaiting(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto log = std::make_shared<StateLog>();
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    options.connectTimeoutSeconds = 30;
    auto waiting = media::LiveSession::make({}, {}, options);
    waiting->setDelegate(log);
    waiting->startLive({c.url});
    // In the middle of the connect: its SYN sent, or its connection made and in the handshake.
    ASSERT_TRUE(base::RunLoop::main().runUntil(c.connecting, 10));
    const auto start = std::chrono::steady_clock::now();
    waiting.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

class FailureLog : public StateLog {
 public:
  void liveSessionDidFail(media::LiveSession&, const std::string& reason) override {
    reasons.push_back(reason);
  }
  std::vector<std::string> reasons;
};

// rtmps://: the server must prove itself before the stream key goes out. A certificate that
// signs itself, or one for another name, ends the push with the reason and no handshake done.
TEST(LiveSessionTest, AnRtmpsServerThatCannotBeVerifiedGetsNoStream) {
  SilentServer behind;  // what the TLS front would relay to
  testsupport::TestCertificateAuthority ca;
  struct Case {
    const char* what;
    testsupport::TestCertificateAuthority::Issued certificate;
  } cases[] = {
      {"signs itself", ca.selfSigned({"127.0.0.1"})},
      {"another name", ca.issue({"other.example"})},
  };
  net::HttpClient::setCaFile(ca.caFile());
  for (const auto& c : cases) {
    testsupport::TlsRelay front(behind.port(), c.certificate);
    ASSERT_TRUE(front.ok()) << c.what;
    auto log = std::make_shared<FailureLog>();
    media::LiveSessionOptions options;
    options.useCaptureDevices = false;
    auto s = media::LiveSession::make({}, {}, options);
    s->setDelegate(log);
    s->startLive({"rtmps://127.0.0.1:" + std::to_string(front.port()) + "/live/secret-key"});
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return log->states.size() == 2; }, 10))
        << c.what;
    EXPECT_EQ(log->states, (std::vector<int>{1, 4})) << c.what;
    EXPECT_EQ(log->reasons,
              (std::vector<std::string>{"the RTMP server's certificate could not be verified"}))
        << c.what;
    EXPECT_EQ(front.handshakes(), 0) << c.what;
  }
  net::HttpClient::setCaFile("");
}

TEST(LiveSessionTest, SwitchesStartAsTheKitDefinesAndStopWithoutAPushIsQuiet) {
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  auto s = media::LiveSession::make({}, {}, options);
  EXPECT_FALSE(s->beautyFace());
  EXPECT_DOUBLE_EQ(s->beautyLevel(), 0.5);
  EXPECT_EQ(s->captureDevicePosition(), media::CaptureDevicePosition::Back);
  s->setBeautyLevel(7);
  EXPECT_DOUBLE_EQ(s->beautyLevel(), 1.0);
  s->setMuted(true);
  EXPECT_TRUE(s->muted());
  s->stopLive();
  base::RunLoop::main().runPending();
  EXPECT_EQ(s->state(), media::LiveState::Ready);
}

// Counts the frames it is shown; only once armed, when `armed` starts false.
class CountingPreview : public media::PreviewTarget {
 public:
  explicit CountingPreview(bool armedNow = true) : armed(armedNow) {}
  gfx::Size previewSize() const override { return {360, 640}; }
  void displayFrame(const media::VideoFrame&) override {
    if (armed.load())
      ++frames;
  }
  std::atomic<bool> armed;
  std::atomic<int> frames{0};
};

// An encoder that cannot open (here a preset x264 does not know) is tried again with each frame
// of the stream; the log hears of it once, not once a frame, and nothing else reaches the
// terminal.
TEST(LiveSessionTest, AnEncoderThatCannotOpenIsToldOnce) {
  testsupport::HostileRtmpServer server({});
  ASSERT_TRUE(server.ok());
  ::testing::internal::CaptureStderr();
  std::atomic<int> told{0};
  base::Log::setSink([&](const std::string& line) {
    if (line.find("unknown x264 preset") != std::string::npos)
      ++told;
  });
  auto log = std::make_shared<StateLog>();
  auto preview = std::make_shared<CountingPreview>(false);
  media::LiveSessionOptions options;
  options.useCaptureDevices = false;
  options.x264Preset = "no-such-preset";
  auto s = media::LiveSession::make({}, {}, options);
  s->setDelegate(log);
  s->setPreView(preview);
  ASSERT_TRUE(s->setRunning(true));
  s->startLive({server.url("k")});
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return !log->states.empty() && log->states.back() == 2; }, 30));
  // Published: from here every frame shown goes on to the encoder, each after the one before
  // it, so by the fourth shown at least three have tried to open it.
  preview->armed = true;
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return preview->frames.load() >= 4; }, 30));
  s->stopLive();
  s.reset();
  base::Log::setSink(nullptr);
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told.load(), 1);
  EXPECT_EQ(terminal, "");
}

// A preview whose frame callback takes it out of the session, on the capture thread, while the
// session delivers that very frame: it waits for no delivery, being part of it.
class LeavingPreview : public media::PreviewTarget {
 public:
  explicit LeavingPreview(std::shared_ptr<media::CaptureSession> session)
      : session_(std::move(session)) {}
  gfx::Size previewSize() const override { return {360, 640}; }
  void displayFrame(const media::VideoFrame&) override {
    ++frames;
    session_->removePreviewTarget(this);
  }
  std::atomic<int> frames{0};

 private:
  std::shared_ptr<media::CaptureSession> session_;
};

TEST(CaptureSessionTest, APreviewLeavesFromItsOwnFrameCallback) {
  auto session = media::CaptureSession::make();
  session->addInput(
      media::CaptureDeviceInput::make(media::CaptureDevice::videoDevices(false).front()));
  auto preview = std::make_shared<LeavingPreview>(session);
  session->addPreviewTarget(preview, std::make_shared<media::CaptureConnection>());
  session->startRunning();
  // A frame is delivered only after the one before it: by the third, the first delivery (and
  // the leaving in it) is over.
  for (int i = 0; i < 3; ++i)
    ASSERT_FALSE(session->nextFrame(30).empty()) << "frame " << i;
  session->stopRunning();
  EXPECT_EQ(preview->frames.load(), 1);
}

// A preview whose frame callback takes another out of the session while the session delivers
// that frame: the other is not called with it, nor after.
class RemovingPreview : public CountingPreview {
 public:
  RemovingPreview(std::shared_ptr<media::CaptureSession> session, const PreviewTarget* other)
      : session_(std::move(session)), other_(other) {}
  void displayFrame(const media::VideoFrame& frame) override {
    CountingPreview::displayFrame(frame);
    if (other_)
      session_->removePreviewTarget(std::exchange(other_, nullptr));
  }

 private:
  std::shared_ptr<media::CaptureSession> session_;
  const PreviewTarget* other_;  // touched on the capture thread only
};

TEST(CaptureSessionTest, APreviewTakenOutByAnotherMidDeliveryIsNotCalled) {
  auto session = media::CaptureSession::make();
  session->addInput(
      media::CaptureDeviceInput::make(media::CaptureDevice::videoDevices(false).front()));
  auto second = std::make_shared<CountingPreview>();
  auto first = std::make_shared<RemovingPreview>(session, second.get());
  session->addPreviewTarget(first, std::make_shared<media::CaptureConnection>());
  session->addPreviewTarget(second, std::make_shared<media::CaptureConnection>());
  session->startRunning();
  // By the third frame the first two deliveries are over.
  for (int i = 0; i < 3; ++i)
    ASSERT_FALSE(session->nextFrame(30).empty()) << "frame " << i;
  session->stopRunning();
  EXPECT_GE(first->frames.load(), 2);
  EXPECT_EQ(second->frames.load(), 0);
  session->removePreviewTarget(first.get());
}

// A picture handed out is the session's own, not a copy: while it is held, the capture draws
// the pictures after it elsewhere, and once let go its memory takes them again.
TEST(CaptureSessionTest, APictureHandedOutStaysAsItIsWhileNewOnesCome) {
  auto session = media::CaptureSession::make();
  session->addInput(
      media::CaptureDeviceInput::make(media::CaptureDevice::videoDevices(false).front()));
  session->startRunning();
  ASSERT_FALSE(session->nextFrame(30).empty());
  auto held = session->latestPicture();
  ASSERT_TRUE(held);
  const media::VideoFrame asHanded = *held;
  for (int i = 0; i < 3; ++i)
    ASSERT_FALSE(session->nextFrame(30).empty()) << "frame " << i;
  const auto newer = session->latestPicture();
  ASSERT_TRUE(newer);
  EXPECT_NE(newer.get(), held.get());
  EXPECT_NE(newer->timeMs, asHanded.timeMs);
  EXPECT_EQ(held->timeMs, asHanded.timeMs);
  EXPECT_TRUE(
      std::equal(held->y(), held->y() + held->width() * held->height() * 3 / 2, asHanded.y()));
  session->stopRunning();
}

// The main thread reads each newest picture whole, as a preview converts it, and lets it go,
// over and over while the capture runs: the capture draws into a picture again only after every
// reader is done with it (ThreadSanitizer, which the threaded tests run under, reports a capture
// that writes into memory whose last reader it is not ordered after). A picture held meanwhile
// never changes.
TEST(CaptureSessionTest, PicturesReadWhileTheCaptureRunsAreDrawnIntoOnlyOnceLetGo) {
  auto session = media::CaptureSession::make();
  session->addInput(
      media::CaptureDeviceInput::make(media::CaptureDevice::videoDevices(false).front()));
  auto preview = std::make_shared<CountingPreview>();
  session->addPreviewTarget(preview, std::make_shared<media::CaptureConnection>());
  session->startRunning();
  constexpr int kFrames = 12;
  int read = 0;
  while (preview->frames.load() < kFrames) {
    const media::VideoFrame copy = session->latestFrame();
    const auto held = session->latestPicture();
    if (!held) {
      std::this_thread::yield();
      continue;
    }
    const size_t bytes = size_t(held->width()) * size_t(held->height()) * 3 / 2;
    const std::vector<uint8_t> before(held->y(), held->y() + bytes);
    std::this_thread::yield();  // a new picture may come meanwhile
    ASSERT_TRUE(std::equal(before.begin(), before.end(), held->y())) << "changed while held";
    read += !copy.empty();
  }
  session->stopRunning();
  session->removePreviewTarget(preview.get());
  EXPECT_GT(read, 0);
}

}  // namespace
