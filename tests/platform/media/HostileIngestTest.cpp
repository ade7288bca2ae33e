// The kit against an ingest that misbehaves on purpose (a small RTMP server of the test's own on
// loopback): refusals are told as they arrive with the server's code, chunk sizes that librtmp
// cannot survive end the connect cleanly, and a push that the server keeps dropping adds its
// figures up over the connections.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "HostileRtmpServer.h"
#include "platform/base/RunLoop.h"
#include "platform/media/LiveSession.h"
#include "platform/media/RtmpPublisher.h"

namespace {

using testsupport::HostileRtmpServer;

// A connect far longer than any test waits: an answer that only its time-out would end shows
// as a hang.
constexpr int kLongConnectTimeout = 60;
// Longer than any connect to a loopback server takes, however loaded the machine.
constexpr auto kHangBound = std::chrono::seconds(20);

struct ConnectResult {
  bool ok = false;
  std::string error;
  media::PushFailure failure = media::PushFailure::None;
  bool hung = false;
};

ConnectResult connectTo(const std::string& url) {
  media::RtmpPublisher publisher;
  auto attempt = std::async(std::launch::async, [&] {
    ConnectResult r;
    r.ok = publisher.connect(url, kLongConnectTimeout, &r.error);
    r.failure = publisher.failure();
    return r;
  });
  if (attempt.wait_for(kHangBound) != std::future_status::ready) {
    publisher.abort();
    ConnectResult r = attempt.get();
    r.hung = true;
    return r;
  }
  return attempt.get();
}

TEST(HostileIngestTest, ARefusalIsToldAsItArrivesWithTheServersCode) {
  struct Case {
    HostileRtmpServer::Refuse refuse;
    const char* code;
  };
  const Case cases[] = {
      {HostileRtmpServer::Refuse::Connect, "NetConnection.Connect.Rejected"},
      {HostileRtmpServer::Refuse::Publish, "NetStream.Publish.BadName"},
      {HostileRtmpServer::Refuse::Publish, "NetStream.Publish.Denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    HostileRtmpServer::Options options;
    options.refuse = c.refuse;
    options.refusalCode = c.code;
    HostileRtmpServer server(options);
    ASSERT_TRUE(server.ok());
    const ConnectResult r = connectTo(server.url("key"));
    EXPECT_FALSE(r.hung) << "the refusal waited for the time-out";
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("the RTMP server refused the stream (") + c.code + ")");
  }
}

TEST(HostileIngestTest, ACloseAfterThePublishEndsTheStream) {
  HostileRtmpServer::Options options;
  options.afterPublish = HostileRtmpServer::AfterPublish::Close;
  HostileRtmpServer server(options);
  ASSERT_TRUE(server.ok());
  // The close follows the publish's start: the connect itself succeeds, the first look at
  // what the server sent ends the stream.
  media::RtmpPublisher publisher;
  std::string error;
  ASSERT_TRUE(publisher.connect(server.url("key"), 10, &error)) << error;
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !publisher.service(&error); }, 20));
  EXPECT_EQ(error, "the RTMP server closed the stream");
}

// Publishes to an ingest that sends `messages` on the air and then the close command, and reads
// what it sends until the connection ends: why it ended, and the kind of failure.
void messagesThenClose(const std::vector<HostileRtmpServer::Options::Message>& messages,
                       std::string& error,
                       media::PushFailure& failure) {
  HostileRtmpServer::Options options;
  options.messagesAfterPublish = messages;
  options.afterPublish = HostileRtmpServer::AfterPublish::Close;
  HostileRtmpServer server(options);
  ASSERT_TRUE(server.ok());
  media::RtmpPublisher publisher;
  ASSERT_TRUE(publisher.connect(server.url("key"), kLongConnectTimeout, &error)) << error;
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !publisher.service(&error); },
                                             std::chrono::duration<double>(kHangBound).count()));
  failure = publisher.failure();
}

// What an ingest says to a publisher is small: a message announced beyond the bound, alone or
// with others under way on other channels, ends the connection as soon as its header is read,
// however much of it comes. Messages within it are read past, to the close that follows them.
TEST(HostileIngestTest, AMessageBeyondTheBoundEndsTheConnectionAtItsHeader) {
  using Message = HostileRtmpServer::Options::Message;
  constexpr uint32_t kBound = media::RtmpPublisher::kMaxIncomingBytes;
  struct Case {
    const char* name;
    std::vector<Message> messages;
    std::string error;
  };
  auto tooLarge = [](uint32_t size) {
    return "the RTMP server sent a message of " + std::to_string(size) +
           " bytes, more than a push takes";
  };
  const std::string closed = "the RTMP server closed the stream";
  const Case cases[] = {
      {"sixteen megabytes, sent whole", {{4, 0xffffff, 0xffffff}}, tooLarge(0xffffff)},
      {"one byte past the bound, its first chunk only",
       {{4, kBound + 1, 128}},
       tooLarge(kBound + 1)},
      {"two under way together past the bound",
       {{4, 40000, 128}, {6, 40000, 128}},
       tooLarge(40000)},
      {"one at the bound, sent whole", {{4, kBound, kBound}}, closed},
      {"one abandoned for another on its channel", {{4, 40000, 128}, {4, 40000, 128}}, closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    media::PushFailure failure = media::PushFailure::None;
    ASSERT_NO_FATAL_FAILURE(messagesThenClose(c.messages, error, failure));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(failure, c.error == closed ? media::PushFailure::StreamEnded
                                         : media::PushFailure::ConnectionLost);
  }
}

// Messages on the air that librtmp would only log and drop, but not safely: a command with no
// body at all (read through a null pointer), data it reads with a reader that loses what it read
// of an unreadable message. They are passed over, to the close that follows them.
TEST(HostileIngestTest, MessagesLibrtmpWouldMishandleArePassedOver) {
  using Message = HostileRtmpServer::Options::Message;
  struct Case {
    const char* name;
    Message message;
  };
  const Case cases[] = {
      {"a command with no body", {3, 0, 0, 0x14}},
      {"an AMF3 command with no body", {3, 0, 0, 0x11}},
      {"300 bytes of data, all zero", {4, 300, 300, 0x12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    media::PushFailure failure = media::PushFailure::None;
    ASSERT_NO_FATAL_FAILURE(messagesThenClose({c.message}, error, failure));
    EXPECT_EQ(error, "the RTMP server closed the stream");
  }
}

TEST(HostileIngestTest, ChunkSizesLibrtmpCannotSurviveEndTheConnectCleanly) {
  struct Case {
    uint32_t chunkSize;
    bool keepsChunksOf128;  // the ingest only says the size
    bool connects;
  };
  const Case cases[] = {
      {0, false, false},
      {0x80000000u, false, false},
      {0xffffffffu, false, false},
      // Beyond any message: refused before librtmp reads a chunk with it, whether the ingest
      // then sends chunks of that size or goes on with small ones.
      {0x7fffffff, false, false},
      {0x7fffffff, true, false},
      {0x1000000, true, false},
      {0xffffff, false, true},  // the largest message there is
      {4096, false, true},
      {1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.chunkSize) + (c.keepsChunksOf128 ? " said only" : ""));
    HostileRtmpServer::Options options;
    options.chunkSize = c.chunkSize;
    options.keepsChunksOf128 = c.keepsChunksOf128;
    HostileRtmpServer server(options);
    ASSERT_TRUE(server.ok());
    const ConnectResult r = connectTo(server.url("key"));
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.ok, c.connects) << r.error;
    if (!c.connects) {
      EXPECT_EQ(r.error, "the RTMP server sent an unusable chunk size (" +
                             std::to_string(c.chunkSize) + ")");
    }
  }
}

// An ingest that announces a large chunk size and goes on sending chunks of 128 bytes has its
// longer answers read with the chunk headers inside them: librtmp cannot decode them and drops
// them. The connect ends at once, saying the answer came and could not be read, not that none
// came in time.
TEST(HostileIngestTest, AnAnswerThatCannotBeReadIsToldAsSuch) {
  for (const uint32_t chunkSize : {0x10000u, 0xffffffu}) {
    SCOPED_TRACE(chunkSize);
    HostileRtmpServer::Options options;
    options.chunkSize = chunkSize;
    options.keepsChunksOf128 = true;
    HostileRtmpServer server(options);
    ASSERT_TRUE(server.ok());
    const ConnectResult r = connectTo(server.url("key"));
    EXPECT_FALSE(r.hung) << "the unreadable answer waited for the time-out";
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the RTMP server's answer could not be read");
    EXPECT_EQ(r.failure, media::PushFailure::UnreadableAnswer);
  }
}

TEST(HostileIngestTest, AServerThatKeepsDroppingThePushAddsItsFiguresUp) {
  HostileRtmpServer::Options options;
  options.afterPublish = HostileRtmpServer::AfterPublish::Drop;
  options.dropAfterMs = 1200;
  HostileRtmpServer server(options);
  ASSERT_TRUE(server.ok());
  media::LiveVideoConfiguration video;
  video.videoWidth = 160;
  video.videoHeight = 288;
  media::LiveSessionOptions sessionOptions;
  sessionOptions.useCaptureDevices = false;
  sessionOptions.reconnectIntervalSeconds = 0.2;
  auto session = media::LiveSession::make({}, video, sessionOptions);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server.url("key")});
  // Every figure only grows from one connection to the next.
  int64_t lastMs = 0;
  uint64_t lastFrames = 0, lastBytes = 0;
  bool shrank = false;
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        const int64_t ms = session->sentMediaMs();
        const uint64_t frames = session->sentVideoFrames(), bytes = session->sentBytes();
        shrank = shrank || ms < lastMs || frames < lastFrames || bytes < lastBytes;
        lastMs = ms;
        lastFrames = frames;
        lastBytes = bytes;
        return session->publishedConnections() >= 3 && ms > 0;
      },
      60))
      << session->publishedConnections() << " connections";
  EXPECT_FALSE(shrank) << "a reconnection started the figures again";
  // Two connections were dropped after they had published some media; the third adds on.
  EXPECT_GE(server.publishes(), 3);
  EXPECT_GT(session->sentBytes(), 0u);
  session->setRunning(false);
}

// Whether states 4 and 3 have been told on the main thread.
struct ToldStates : media::LiveSessionDelegate {
  void liveSessionStateDidChange(media::LiveSession&, media::LiveState state) override {
    error = error || state == media::LiveState::Error;
    stopped = stopped || state == media::LiveState::Stop;
  }
  bool error = false;
  bool stopped = false;
};

// A small synthetic push that tells its states to `told`; `options` as the case needs them.
std::shared_ptr<media::LiveSession> toldSession(media::LiveSessionOptions options,
                                                const std::shared_ptr<ToldStates>& told) {
  media::LiveVideoConfiguration video;
  video.videoWidth = 160;
  video.videoHeight = 288;
  options.useCaptureDevices = false;
  options.connectTimeoutSeconds = kLongConnectTimeout;
  auto session = media::LiveSession::make({}, video, options);
  session->setDelegate(told);
  return session;
}

// A small synthetic push to `server`, started, that goes back on the air at once after a drop
// and tells its states to `told`.
std::shared_ptr<media::LiveSession> startedPush(const HostileRtmpServer& server,
                                                const std::shared_ptr<ToldStates>& told) {
  media::LiveSessionOptions options;
  options.reconnectIntervalSeconds = 0.05;
  auto session = toldSession(options, told);
  EXPECT_TRUE(session->setRunning(true));
  session->startLive({server.url("key")});
  return session;
}

// An ingest that sends a message beyond the bound on every connection: each is dropped and
// the push goes back on the air on a new one, as after any drop, never in state 4.
TEST(HostileIngestTest, AMessageBeyondTheBoundIsADroppedConnection) {
  HostileRtmpServer::Options serverOptions;
  serverOptions.messagesAfterPublish = {{4, 0xffffff, 0xffffff}};
  HostileRtmpServer server(serverOptions);
  ASSERT_TRUE(server.ok());
  auto told = std::make_shared<ToldStates>();
  auto session = startedPush(server, told);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return session->publishedConnections() >= 3; },
                                             std::chrono::duration<double>(kHangBound).count()))
      << session->publishedConnections() << " connections";
  EXPECT_GE(server.publishes(), 3);
  EXPECT_FALSE(told->error) << session->lastPushFailure().reason;
  session->setRunning(false);
}

// An ingest may change the size of its chunks on the air. One that keeps the size it sets (its
// next message, longer than its old chunks, and its acknowledgements come in chunks of it)
// leaves the push on its connection, whatever the size. One that says a size and goes on with
// chunks of another has its next longer message read with a chunk header inside and what
// follows out of step: that connection is dropped, and so is each new one it changes again, but
// the push goes back on the air each time, its figures adding up, never in state 4.
TEST(HostileIngestTest, AChunkSizeChangedOnTheAirKeepsThePushOnItsConnection) {
  struct Case {
    uint32_t size;
    bool kept;
  };
  const Case cases[] = {
      {1, true}, {4096, true}, {1000000, true}, {0xffffff, true}, {1000000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.kept ? " kept" : " said only"));
    HostileRtmpServer::Options serverOptions;
    serverOptions.chunkSizeAfterPublish = c.size;
    serverOptions.keepsChunksOf128 = !c.kept;
    serverOptions.messagesAfterPublish = {{4, 300, 300}};
    serverOptions.acknowledgeEvery = 16 * 1024;
    HostileRtmpServer server(serverOptions);
    ASSERT_TRUE(server.ok());
    auto told = std::make_shared<ToldStates>();
    auto session = startedPush(server, told);
    const double bound = std::chrono::duration<double>(kHangBound).count();
    if (c.kept) {
      // Acknowledgements in chunks of the new size, read past on the same connection.
      ASSERT_TRUE(base::RunLoop::main().runUntil(
          [&] { return server.acknowledgements() >= 5 || told->error; }, bound));
      EXPECT_EQ(session->publishedConnections(), 1);
      EXPECT_EQ(server.connections(), 1);
    } else {
      ASSERT_TRUE(base::RunLoop::main().runUntil(
          [&] { return session->publishedConnections() >= 3 || told->error; }, bound));
    }
    EXPECT_FALSE(told->error) << session->lastPushFailure().reason;
    session->setRunning(false);
  }
}

// A chunk size beyond any message, set on the air, would be set again on every new connection:
// the push ends at once, in state 4, naming it, instead of going back on the air to meet it
// again. What the push ran into is told as its last connection's failure too.
TEST(HostileIngestTest, AChunkSizeBeyondAnyMessageOnTheAirEndsThePushAtOnce) {
  for (const uint32_t size : {0x1000000u, 0x7fffffffu, 0xffffffffu}) {
    SCOPED_TRACE(size);
    HostileRtmpServer::Options serverOptions;
    serverOptions.chunkSizeAfterPublish = size;
    HostileRtmpServer server(serverOptions);
    ASSERT_TRUE(server.ok());
    auto told = std::make_shared<ToldStates>();
    auto session = startedPush(server, told);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return told->error; },
                                               std::chrono::duration<double>(kHangBound).count()))
        << session->publishedConnections() << " connections";
    const std::string why =
        "the RTMP server sent an unusable chunk size (" + std::to_string(size) + ")";
    EXPECT_EQ(session->lastPushFailure().kind, media::PushFailure::UnusableChunkSize);
    EXPECT_EQ(session->lastPushFailure().reason, why);
    EXPECT_EQ(session->lastConnectionFailure().reason, why);
    EXPECT_EQ(session->publishedConnections(), 1);
    EXPECT_EQ(server.connections(), 1);
    session->setRunning(false);
  }
}

// A push that goes back on the air after each drop tells what each connection ran into while it
// goes on; a new push starts with nothing told.
TEST(HostileIngestTest, APushThatGoesBackOnTheAirTellsWhatItsLastConnectionRanInto) {
  HostileRtmpServer::Options serverOptions;
  serverOptions.afterPublish = HostileRtmpServer::AfterPublish::Close;
  HostileRtmpServer server(serverOptions);
  ASSERT_TRUE(server.ok());
  auto told = std::make_shared<ToldStates>();
  auto session = startedPush(server, told);
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        return session->publishedConnections() >= 2 &&
               !session->lastConnectionFailure().reason.empty();
      },
      std::chrono::duration<double>(kHangBound).count()));
  EXPECT_FALSE(told->error);
  EXPECT_EQ(session->lastPushFailure().kind, media::PushFailure::None);
  EXPECT_EQ(session->lastConnectionFailure().kind, media::PushFailure::StreamEnded);
  EXPECT_EQ(session->lastConnectionFailure().reason, "the RTMP server closed the stream");
  // Once the stop is told, all that the push told before it has been told.
  session->stopLive();
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return told->stopped; },
                                             std::chrono::duration<double>(kHangBound).count()));
  session->startLive({server.url("key")});
  EXPECT_EQ(session->lastConnectionFailure().reason, "");
  session->setRunning(false);
}

// Each failure the kit can name reaches the main thread as its kind, with the ingest's code
// where it gave one, by the time state 4 is told: a room can say why at once.
TEST(HostileIngestTest, APushThatFailsIsToldWithTheKindOfItsFailure) {
  int closedPort = 0;
  {
    // A port that was just listened on and is closed again: the connection is refused.
    HostileRtmpServer gone({});
    ASSERT_TRUE(gone.ok());
    closedPort = gone.port();
  }
  auto serverWith = [](auto change) {
    HostileRtmpServer::Options options;
    change(options);
    return std::make_unique<HostileRtmpServer>(options);
  };
  struct Case {
    const char* name;
    std::unique_ptr<HostileRtmpServer> server;  // null: `url` as it stands
    std::string url;
    media::PushFailure kind;
    std::string serverCode;
  };
  Case cases[] = {
      {"the ingest refuses the connection", nullptr,
       "rtmp://127.0.0.1:" + std::to_string(closedPort) + "/live/key",
       media::PushFailure::CannotConnect, ""},
      {"an address with a user part", nullptr,
       "rtmp://u:p@127.0.0.1:" + std::to_string(closedPort) + "/live/key",
       media::PushFailure::AddressRefused, ""},
      {"a key of 2,000 characters", nullptr,
       "rtmp://127.0.0.1:" + std::to_string(closedPort) + "/live/" + std::string(2000, 'k'),
       media::PushFailure::AddressRefused, ""},
      {"a handshake cut off", serverWith([](auto& o) { o.cutHandshake = true; }), "",
       media::PushFailure::Handshake, ""},
      {"the publish refused", serverWith([](auto& o) {
         o.refuse = HostileRtmpServer::Refuse::Publish;
         o.refusalCode = "NetStream.Publish.BadName";
       }),
       "", media::PushFailure::StreamRefused, "NetStream.Publish.BadName"},
      {"a chunk size the kit cannot take", serverWith([](auto& o) { o.chunkSize = 0; }), "",
       media::PushFailure::UnusableChunkSize, ""},
      {"a chunk size beyond any message, said and not kept", serverWith([](auto& o) {
         o.chunkSize = 0x7fffffff;
         o.keepsChunksOf128 = true;
       }),
       "", media::PushFailure::UnusableChunkSize, ""},
      {"a large chunk size, said and not kept", serverWith([](auto& o) {
         o.chunkSize = 0x10000;
         o.keepsChunksOf128 = true;
       }),
       "", media::PushFailure::UnreadableAnswer, ""},
      // A code is any bytes the server likes: it is handed on printable and bounded.
      {"the publish refused with a code of any bytes", serverWith([](auto& o) {
         o.refuse = HostileRtmpServer::Refuse::Publish;
         o.refusalCode = "Bad\xff\nName" + std::string(100, 'x');
       }),
       "", media::PushFailure::StreamRefused, "Bad??Name" + std::string(55, 'x')},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = c.server ? c.server->url("key") : c.url;
    auto told = std::make_shared<ToldStates>();
    auto session = toldSession({}, told);
    ASSERT_TRUE(session->setRunning(true));
    session->startLive({url});
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return told->error; },
                                               std::chrono::duration<double>(kHangBound).count()));
    const media::PushFailureReport& failure = session->lastPushFailure();
    EXPECT_EQ(failure.kind, c.kind) << failure.reason;
    EXPECT_EQ(failure.serverCode, c.serverCode);
    EXPECT_FALSE(failure.reason.empty());
    EXPECT_EQ(failure.reason.find("key"), std::string::npos) << failure.reason;
    session->setRunning(false);
  }
}

// A stream on the air whose ingest goes away for good: every reconnect is refused, and what the
// anchor is told is the lost connection, not the last refused attempt.
TEST(HostileIngestTest, AStreamThatCannotBePutBackOnTheAirIsALostConnection) {
  auto server = std::make_unique<HostileRtmpServer>(HostileRtmpServer::Options{});
  ASSERT_TRUE(server->ok());
  media::LiveSessionOptions options;
  options.reconnectCount = 2;
  options.reconnectIntervalSeconds = 0.05;
  auto told = std::make_shared<ToldStates>();
  auto session = toldSession(options, told);
  ASSERT_TRUE(session->setRunning(true));
  session->startLive({server->url("key")});
  // On the air as the kit sees it: the server counts the publish before its answer reaches the
  // kit, and a server gone in between ends a connect that never published, not a stream.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return session->publishedConnections() == 1; },
                                             std::chrono::duration<double>(kHangBound).count()));
  server.reset();  // the port closes: the connection breaks and every reconnect is refused
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return told->error; },
                                             std::chrono::duration<double>(kHangBound).count()));
  EXPECT_EQ(session->lastPushFailure().kind, media::PushFailure::ConnectionLost)
      << session->lastPushFailure().reason;
  session->setRunning(false);
}

}  // namespace
