// The probe as a user runs it: a separate process against the simulator's comment servers,
// printing one JSON line per notification until it is told to stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "support/ToolProcess.h"

namespace {

// The probe process, its standard output read line by line.
class ProbeProcess : public testsupport::ToolProcess {
 public:
  explicit ProbeProcess(const std::vector<std::string>& args, bool readOutput = true)
      : ToolProcess(DANMAKU_PROBE_PATH, args, capturingErrors(readOutput)) {}

  // Waits until a line of standard error holds `text`.
  bool toldOnStandardError(const std::string& text, int times = 1) {
    return base::RunLoop::main().runUntil(
        [&] {
          int seen = 0;
          for (const auto& line : errorLines())
            if (line.find(text) != std::string::npos)
              ++seen;
          return seen >= times;
        },
        30);
  }
  std::string standardError() const {
    std::string out;
    for (const auto& line : errorLines())
      out += line + "\n";
    return out;
  }

 private:
  static testsupport::ToolProcessOptions capturingErrors(bool readOutput) {
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    options.readStandardOutput = readOutput;
    return options;
  }
};

// The parsed lines, each {"name": ..., "userInfo": ...}.
std::vector<base::Value> parsed(const std::vector<std::string>& lines) {
  std::vector<base::Value> out;
  for (const auto& line : lines) {
    auto value = base::Json::parse(line);
    EXPECT_TRUE(value && value->isDictionary()) << line;
    if (value)
      out.push_back(*value);
  }
  return out;
}

bool hasNotification(const std::vector<base::Value>& notes, const std::string& name) {
  for (const auto& n : notes) {
    if (n["name"].stringValue() == name)
      return true;
  }
  return false;
}

TEST(DanmakuProbeTest, PrintsEachNotificationOfTheSecondVersionAsAJsonLine) {
  sitesim::CommentServerV2 server;
  ASSERT_TRUE(server.start());
  server.setViewerCount(42);
  server.setScript(
      {server.viewerCountPacket(42),
       server.commandPacket(sitesim::CommentServer::danmuMessage("hi \"there\"", "ann"))});

  ProbeProcess probe({"127.0.0.1", std::to_string(server.port()), "5005", "--mid", "77"});
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        auto notes = parsed(probe.lines());
        return hasNotification(notes, "ZunoLiveDidReceiveMessageNotification");
      },
      30));
  EXPECT_EQ(probe.interrupt(), 0);

  auto notes = parsed(probe.lines());
  ASSERT_GE(notes.size(), 4u);
  EXPECT_EQ(notes[0]["name"].stringValue(), "ZunoRoomOnlineChangeNotification");
  EXPECT_EQ(notes[0]["userInfo"]["count"].intValue(), 42);
  EXPECT_EQ(notes[1]["name"].stringValue(), "ZunoReceiveDanmakuNotification");
  EXPECT_EQ(notes[1]["userInfo"]["cid"].intValue(), 5005);
  // The comment array text keeps the quotes of the comment.
  auto array = base::Json::parse(notes[1]["userInfo"]["danmaku"].stringValue());
  ASSERT_TRUE(array && array->isArray());
  EXPECT_EQ((*array)[1].stringValue(), "hi \"there\"");
  EXPECT_EQ(notes[2]["name"].stringValue(), "ZunoLiveRecieveDanmuDicNotification");
  EXPECT_EQ(notes[2]["userInfo"]["cmd"].stringValue(), "DANMU_MSG");

  ASSERT_EQ(server.greetings().size(), 1u);
  auto events = server.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].roomId, 5005);
  EXPECT_EQ(events[0].userId, 77);
}

TEST(DanmakuProbeTest, FirstVersionWithV1) {
  sitesim::CommentServerV1 server;
  ASSERT_TRUE(server.start());
  server.setScript({server.commandPacket(R"({"cmd":"END","msg":"bye"})")});

  ProbeProcess probe({"127.0.0.1", std::to_string(server.port()), "1000", "--v1"});
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return hasNotification(parsed(probe.lines()), "ZunoMediaPlayerEndLiveNotification"); },
      30));
  EXPECT_EQ(probe.interrupt(), 0);
  // The hello of room 1000 and user 0.
  ASSERT_FALSE(server.greetings().empty());
  EXPECT_EQ(server.greetings()[0],
            std::string("\x01\x01\x00\x0C\x00\x00\x03\xE8\x00\x00\x00\x00", 12));
}

TEST(DanmakuProbeTest, ARefusedServerIsToldWithEachReconnect) {
  std::string port;
  {
    sitesim::CommentServerV2 gone;  // a port nobody listens on any more
    ASSERT_TRUE(gone.start());
    port = std::to_string(gone.port());
  }
  ProbeProcess probe({"127.0.0.1", port, "5201"});
  ASSERT_TRUE(probe.started());
  // The first attempt, its refusal, the wait, the second attempt and its refusal.
  ASSERT_TRUE(
      probe.toldOnStandardError("error, refused: 127.0.0.1:" + port + " refused the connection", 2))
      << probe.standardError();
  EXPECT_EQ(probe.interrupt(), 0);
  const std::string told = probe.standardError();
  EXPECT_NE(
      told.find("danmaku-probe: connecting to 127.0.0.1:" + port + " (second protocol version)"),
      std::string::npos)
      << told;
  EXPECT_NE(told.find("danmaku-probe: next attempt in 1 s"), std::string::npos) << told;
  EXPECT_NE(told.find("danmaku-probe: reconnecting to 127.0.0.1:" + port + " (attempt 2)"),
            std::string::npos)
      << told;
  EXPECT_TRUE(probe.lines().empty()) << "standard output is for notifications only";
}

TEST(DanmakuProbeTest, AServerOfTheOtherProtocolVersionIsTold) {
  sitesim::CommentServerV1 server;
  ASSERT_TRUE(server.start());
  server.setSilent(true);  // it would hang up on the handshake otherwise
  ProbeProcess probe({"127.0.0.1", std::to_string(server.port()), "5201"});
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return server.openCount() == 1; }, 30));
  server.sendToAll(server.commandPacket(R"({"cmd":"DANMU_MSG","info":[]})"));
  ASSERT_TRUE(probe.toldOnStandardError(
      "error, wrong protocol version: 127.0.0.1:" + std::to_string(server.port()) +
      " does not speak the second protocol version"))
      << probe.standardError();
  // The connection is opened again after the second version's fixed second.
  EXPECT_TRUE(probe.toldOnStandardError("reconnecting to 127.0.0.1:")) << probe.standardError();
  EXPECT_EQ(probe.interrupt(), 0);
}

// The probe is built as this test is. The address sanitizer keeps up to 256 MB of freed memory
// in quarantine, and a flood frees a great deal, so its ceiling makes room for that.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFloodCeilingKb = (256 + 512) * 1024;
#else
constexpr long kFloodCeilingKb = 256 * 1024;
#endif

// Resident memory of process `pid` in kB (0 when unknown).
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return 0;
}

TEST(DanmakuProbeTest, AFloodToAReaderThatStalledIsDroppedAndCountedAndCtrlCStillEndsIt) {
  sitesim::CommentServerV2 server;
  ASSERT_TRUE(server.start());
  // Standard output goes into a pipe nobody reads.
  ProbeProcess probe({"127.0.0.1", std::to_string(server.port()), "5201"}, false);
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return server.openCount() == 1; }, 30));
  const std::vector<std::string> batch(
      200,
      server.commandPacket(sitesim::CommentServer::danmuMessage(std::string(200, 'x'), "ann")));
  // Comments until the probe says it drops some; a probe that queued them all would never say.
  bool told = false;
  for (int sent = 0; !told && sent < 600; ++sent) {
    server.sendTogetherToAll(batch);
    told = base::RunLoop::main().runUntil(
        [&] {
          for (const auto& line : probe.errorLines())
            if (line.find("notifications are dropped") != std::string::npos)
              return true;
          return false;
        },
        0.05);
  }
  ASSERT_TRUE(told) << probe.standardError();
  // Bounded: a few megabytes of queued lines, not the flood.
  EXPECT_LT(residentKb(probe.pid()), kFloodCeilingKb);
  // Ctrl+C ends it though its standard output takes nothing; only a hang misses the bound.
  EXPECT_EQ(probe.interruptWithin(10), std::optional<int>(0)) << probe.standardError();
  EXPECT_TRUE(probe.toldOnStandardError("notifications dropped: standard output did not keep up"))
      << probe.standardError();
}

TEST(DanmakuProbeTest, HelpSaysWhereTheServerAndRoomComeFrom) {
  ProbeProcess probe({"--help"});
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.exitStatus(), 0);
  std::string text;
  for (const auto& line : probe.lines())
    text += line + "\n";
  EXPECT_EQ(text.rfind("usage: danmaku-probe HOST PORT ROOM", 0), 0u) << text;
  EXPECT_NE(text.find("site-sim prints"), std::string::npos) << text;
  EXPECT_NE(text.find("demo room is 5201"), std::string::npos) << text;
  EXPECT_NE(text.find("standard error"), std::string::npos) << text;
}

TEST(DanmakuProbeTest, BadArgumentsGiveTheUsage) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"127.0.0.1"},
                                             {"127.0.0.1", "0", "1"},
                                             {"127.0.0.1", "80", "x"},
                                             {"127.0.0.1", "80", "1", "--what"}}) {
    ProbeProcess probe(args);
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.exitStatus(), 2) << args.size();
  }
}

}  // namespace
