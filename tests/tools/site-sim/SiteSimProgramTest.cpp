// The site-sim program as scripts/run starts it: its options reach the push-address reply, the
// crowd and the command schedule, and it says where to watch a room that goes live.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "RawClient.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/Signature.h"
#include "site-sim/SiteState.h"
#include "site-sim/SiteStateFile.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"

namespace {

using sitesim::SiteState;
using sitesimtest::RawClient;

// The number after `prefix` in the first line that holds it; 0 when none does.
uint16_t portAfter(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& line : lines) {
    const size_t at = line.find(prefix);
    if (at != std::string::npos)
      return static_cast<uint16_t>(std::strtoul(line.c_str() + at + prefix.size(), nullptr, 10));
  }
  return 0;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const auto& line : lines)
    if (line == wanted)
      return true;
  return false;
}

TEST(SiteSimProgramTest, ARoomGoingLiveGetsTheIngestItsWatchLineAndTheScheduledCommand) {
  // A state file in which the demo anchor is logged in already.
  testsupport::TempDir folder;
  std::string accessKey;
  {
    auto state = std::make_shared<SiteState>();
    {
      std::lock_guard lock(state->mutex());
      accessKey = state->openSession(
          SiteState::kDemoMid, static_cast<int64_t>(base::Clock::current().wallTime()));
    }
    sitesim::SiteStateFile file(state, folder.path());
    ASSERT_TRUE(file.save());
  }

  testsupport::ToolProcess sim(SITE_SIM_PATH,
                               {"--state", folder.str(), "--rtmp", "rtmp://127.0.0.1:19350/live/",
                                "--crowd-rate", "0", "--command", "CUT_OFF:测试原因@0"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return hasLine(sim.lines(), "site-sim crowd: 0 events a second while a room is live"); },
      10));
  const auto lines = sim.lines();
  EXPECT_TRUE(hasLine(lines, "site-sim push addresses point at rtmp://127.0.0.1:19350/live"));
  EXPECT_TRUE(hasLine(lines, "site-sim will send CUT_OFF (\"测试原因\") 0 s after the room goes live"));
  const uint16_t httpPort = portAfter(lines, "site-sim listening on http://127.0.0.1:");
  const uint16_t commentPort = portAfter(lines, "(first version) and 127.0.0.1:");
  ASSERT_NE(httpPort, 0);
  ASSERT_NE(commentPort, 0);

  // The app's comment connection joins the room before it goes live.
  RawClient comments(commentPort);
  comments.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100001})"));
  std::string received;
  std::error_code ec;
  while (received.size() < 16 && !ec)
    received += comments.readSome(ec);
  ASSERT_FALSE(ec);

  // The anchor goes live: the push address is the ingest given on the command line.
  sitesim::Request::Pairs query = {{"access_key", accessKey},
                                   {"appkey", sitesim::Signature::clientKey()},
                                   {"roomId", "5201"},
                                   {"status", "1"}};
  const std::string sign =
      sitesim::Signature::sign(query, *sitesim::Signature::secretFor(query[1].second));
  std::string target = "/live/assistant/live_status_mng?";
  for (const auto& [name, value] : query)
    target += name + "=" + value + "&";
  target += "sign=" + sign;
  RawClient http(httpPort);
  http.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string reply = http.readReply();
  EXPECT_NE(reply.find(R"("addr":"rtmp://127.0.0.1:19350/live")"), std::string::npos) << reply;

  // The cut-off reaches the joined client (after whatever the room's script sends first).
  std::string command;
  for (int packets = 0; packets < 100 && command.empty() && !ec;) {
    received += comments.readSome(ec);
    while (received.size() >= 16) {
      const uint32_t length = uint32_t(uint8_t(received[0])) << 24 |
                              uint32_t(uint8_t(received[1])) << 16 |
                              uint32_t(uint8_t(received[2])) << 8 | uint32_t(uint8_t(received[3]));
      if (length < 16 || received.size() < length)
        break;
      auto message = nlohmann::json::parse(received.substr(16, length - 16), nullptr, false);
      if (message.is_object() && message.value("cmd", "") == "CUT_OFF")
        command = message.value("msg", "");
      received.erase(0, length);
      ++packets;
    }
  }
  EXPECT_EQ(command, "测试原因");
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        return hasLine(sim.lines(),
                       "site-sim room 5201 is live; watch the stream with: ffplay "
                       "rtmp://127.0.0.1:19350/live/demo-stream-key");
      },
      10));
  EXPECT_EQ(sim.interrupt(), 0);
}

TEST(SiteSimProgramTest, ABadOptionStopsTheProgramBeforeItServes) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--crowd-rate", "lots"},
        std::vector<std::string>{"--command", "CUT_OFF@later"},
        std::vector<std::string>{"--rtmp", "http://127.0.0.1/live"}}) {
    testsupport::ToolProcess sim(SITE_SIM_PATH, args);
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(sim.exitStatus(), 2) << args[0];
    EXPECT_TRUE(sim.lines().empty()) << args[0];
  }
}

}  // namespace
