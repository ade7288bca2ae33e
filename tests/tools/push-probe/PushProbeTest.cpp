// push-probe as a user runs it: Ctrl+C while it waits for a server that never answers releases
// the session and ends the program within half a second; the address it shows hides only the
// stream key; --help answers on standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"

namespace {

TEST(PushProbeTest, InterruptWhileConnectingReleasesAndExitsWithinHalfASecond) {
  // Takes the TCP connection and never answers the handshake.
  int port = 0;
  const int fd = testsupport::listenOnLoopback(8, &port);
  ASSERT_GE(fd, 0);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/key";

  testsupport::ToolProcess probe(PUSH_PROBE_PATH, {url, "10"});
  ASSERT_TRUE(probe.started());
  auto saw = [&](const std::string& text) {
    for (const auto& line : probe.lines())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  };
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return saw("state connecting (1)"); }, 10));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(probe.interrupt(), 130);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(saw("session released"));
  close(fd);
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

TEST(PushProbeTest, HelpGoesToStandardOutputAndEndsWell) {
  testsupport::ToolProcess probe(PUSH_PROBE_PATH, {"--help"});
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.exitStatus(), 0);
  const auto lines = probe.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("usage: push-probe URL SECONDS", 0), 0u) << lines[0];
}

}  // namespace
