// push-probe as a user runs it: Ctrl+C while it waits for a server that never answers releases
// the session and ends the program (how fast is bench/media's push_probe_interrupt_bench); a
// push that publishes less than asked, however the server cut it short, ends in failure, and
// one that publishes it all ends well and says it pushed the way bench/media/compare-ffmpeg
// looks for; the address it shows hides only the stream key; --help answers on standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"
#include "tests/platform/media/HostileRtmpServer.h"
#include "tests/platform/media/NginxRtmpServer.h"

namespace {

// Longer than any ending of the probe takes on a loaded machine; only a hang goes past it.
constexpr double kHangBoundSeconds = 10;

bool saw(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines)
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines)
    out += line + "\n";
  return out;
}

testsupport::ToolProcessOptions capturingErrors() {
  testsupport::ToolProcessOptions options;
  options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
  return options;
}

TEST(PushProbeTest, InterruptWhileConnectingReleasesTheSessionAndExits) {
  // Takes the TCP connection and never answers the handshake.
  int port = 0;
  const int fd = testsupport::listenOnLoopback(8, &port);
  ASSERT_GE(fd, 0);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/key";

  testsupport::ToolProcess probe(PUSH_PROBE_PATH, {url, "10"});
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return saw(probe.lines(), "state connecting (1)"); }, 10));
  // The connect time-out is 5 s and the push was asked for 10: an end within the bound comes
  // from the interrupt, not from either of them.
  EXPECT_EQ(probe.interruptWithin(kHangBoundSeconds), 130);
  EXPECT_TRUE(saw(probe.lines(), "session released"));
  close(fd);
}

TEST(PushProbeTest, APushTheServerKeepsCuttingShortEndsInFailure) {
  using testsupport::HostileRtmpServer;
  struct Case {
    const char* name;
    HostileRtmpServer::AfterPublish after;
  };
  const Case cases[] = {
      {"close", HostileRtmpServer::AfterPublish::Close},
      {"unpublish", HostileRtmpServer::AfterPublish::Unpublish},
      {"drop", HostileRtmpServer::AfterPublish::Drop},
  };
  // All at once: each runs out the probe's own time (3 s asked and 10 s allowed). A drop
  // 100 ms after each publish, a second between attempts: at most 13 connections of 0.1 s of
  // media, well short of 3 s however fast the machine.
  std::vector<std::unique_ptr<HostileRtmpServer>> servers;
  std::vector<std::unique_ptr<testsupport::ToolProcess>> probes;
  for (const auto& c : cases) {
    HostileRtmpServer::Options options;
    options.afterPublish = c.after;
    options.dropAfterMs = 100;
    servers.push_back(std::make_unique<HostileRtmpServer>(options));
    ASSERT_TRUE(servers.back()->ok());
    probes.push_back(std::make_unique<testsupport::ToolProcess>(
        PUSH_PROBE_PATH,
        std::vector<std::string>{servers.back()->url("key"), "3", "--size", "160x288"},
        capturingErrors()));
    ASSERT_TRUE(probes.back()->started());
  }
  for (size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto& probe = *probes[i];
    EXPECT_EQ(probe.exitStatus(), 1) << joined(probe.lines()) << joined(probe.errorLines());
    EXPECT_TRUE(saw(probe.errorLines(), "of the 3 s asked")) << joined(probe.errorLines());
    // The summary counts every connection the push was published on (the server may have
    // taken one more publish that the probe, ending, did not get to use).
    int connections = 0;
    for (const auto& line : probe.lines()) {
      const size_t at = line.find(", over ");
      if (line.rfind("push-probe: ", 0) == 0 && at != std::string::npos)
        connections = std::atoi(line.c_str() + at + 7);
    }
    EXPECT_GE(connections, 2) << joined(probe.lines());
    EXPECT_LE(connections, servers[i]->publishes());
  }
}

// What compare-ffmpeg looks for in the probe's output to tell that it pushed.
std::string compareScriptsPushedCheck() {
  std::ifstream in(testsupport::sourceDir() / "bench/media/compare-ffmpeg");
  std::stringstream text;
  text << in.rdbuf();
  const std::string script = text.str();
  const std::string grep = "grep -q '";
  const size_t at = script.find(grep);
  if (at == std::string::npos)
    return {};
  const size_t start = at + grep.size();
  return script.substr(start, script.find('\'', start) - start);
}

TEST(PushProbeTest, APushThatPublishesAllItWasAskedEndsWellAndSaysItPushed) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  testsupport::NginxRtmpServer ingest;
  ASSERT_TRUE(ingest.start()) << ingest.errorLog();
  testsupport::ToolProcess probe(PUSH_PROBE_PATH, {ingest.url("probe"), "1", "--size", "160x288"});
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.exitStatus(), 0) << joined(probe.lines());
  EXPECT_TRUE(saw(probe.lines(), "over 1 connection")) << joined(probe.lines());
  const std::string pushed = compareScriptsPushedCheck();
  ASSERT_FALSE(pushed.empty());
  EXPECT_TRUE(saw(probe.lines(), pushed)) << "compare-ffmpeg looks for \"" << pushed << "\" in:\n"
                                          << joined(probe.lines());
}

TEST(PushProbeTest, TheAddressShownHidesOnlyTheStreamKey) {
  int port = 0;
  const int fd = testsupport::listenOnLoopback(8, &port);
  ASSERT_GE(fd, 0);
  const std::string origin = "rtmp://127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string url;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {origin + "/live/secret-key", origin + "/live/****"},
      // A slash inside the query does not move the key's start into the query.
      {origin + "/live/secret-key?token=a/b", origin + "/live/****"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    testsupport::ToolProcess probe(PUSH_PROBE_PATH, {c.url, "10"});
    ASSERT_TRUE(probe.started());
    std::string first;
    ASSERT_TRUE(base::RunLoop::main().runUntil(
        [&] {
          for (const auto& line : probe.lines()) {
            if (line.rfind("push-probe: ", 0) == 0) {
              first = line;
              return true;
            }
          }
          return false;
        },
        10));
    probe.interrupt();
    EXPECT_EQ(first.rfind("push-probe: " + c.shown + ", ", 0), 0u) << first;
    EXPECT_EQ(first.find("secret-key"), std::string::npos) << first;
  }
  close(fd);
}

// An address the kit refuses ends the probe at once with why, and nothing of the address.
TEST(PushProbeTest, AnAddressTheKitRefusesIsToldWhyWithoutItsSecrets) {
  struct Case {
    std::string url;
    std::string said;
  };
  const Case cases[] = {
      {"rtmp://anchor:pa55word@127.0.0.1:1/live/secret-key",
       "push-probe: the push address carries a user part, which the kit does not send"},
      {"rtmp://127.0.0.1:1/live/secret-key" + std::string(2000, 'k'),
       "push-probe: the push address is longer than 1024 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    testsupport::ToolProcess probe(PUSH_PROBE_PATH, {c.url, "1"}, options);
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.exitStatus(), 2);
    const std::string said = joined(probe.errorLines()) + joined(probe.lines());
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find("pa55word"), std::string::npos) << said;
    EXPECT_EQ(said.find("secret-key"), std::string::npos) << said;
  }
}

TEST(PushProbeTest, HelpGoesToStandardOutputAndEndsWell) {
  testsupport::ToolProcess probe(PUSH_PROBE_PATH, {"--help"});
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.exitStatus(), 0);
  const auto lines = probe.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("usage: push-probe URL SECONDS", 0), 0u) << lines[0];
}

}  // namespace
