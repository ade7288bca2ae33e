// How a headless walk ends when it cannot go on: stopped by a signal while the room is on the
// air (the room is closed on the site and the report written), or refused by a site it cannot
// reach (ended by the step that met the failure, well before the walk's own time is up).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"
#include "support/ZunoTestEnvironment.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines)
    text += line + "\n";
  return text;
}

bool said(const testsupport::ToolProcess& walk, const std::string& text) {
  for (const auto& line : walk.lines())
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

nlohmann::json readReport(const std::filesystem::path& folder) {
  std::ifstream in(folder / "report.json");
  return nlohmann::json::parse(in, nullptr, false);
}

// A loopback listener that takes connections into its backlog and never answers them.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 64) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port nothing listens on: bound once for a free number, then let go.
int closedPort() {
  SilentListener taken;
  return taken.port();
}

class WalkEndingTest : public ::testing::Test {
 protected:
  // A walk from a fresh app home.
  void startWalk(const std::string& origin) {
    walk_.reset();
    home_ = std::make_unique<testsupport::TempDir>();
    pictures_ = std::make_unique<testsupport::TempDir>();
    setenv("CASTNOVA_HOME", home_->str().c_str(), 1);
    setenv("CASTNOVA_SITE_ORIGIN", origin.c_str(), 1);
    unsetenv("CASTNOVA_COMMENT_V1");
    walk_ = std::make_unique<testsupport::ToolProcess>(
        CASTNOVA_PATH, std::vector<std::string>{"--headless", "--snapshots", pictures_->str(),
                                                "--live-seconds", "600", "--broadcasts",
                                                "portrait"});
    ASSERT_TRUE(walk_->started());
  }

  std::unique_ptr<testsupport::TempDir> home_, pictures_;
  std::unique_ptr<testsupport::ToolProcess> walk_;
};

TEST_F(WalkEndingTest, CtrlCOnTheAirClosesTheRoomOnTheSiteAndWritesTheReport) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  auto state = env.siteState();
  auto roomLive = [&] {
    std::lock_guard lock(state->mutex());
    auto* room = state->roomById(sitesim::SiteState::kDemoRoomId);
    return room && room->live;
  };
  startWalk(env.sim().origin());
  // Registration, two logins and the prepare screen come first; a hang is all this can miss.
  ASSERT_TRUE(base::RunLoop::main().runUntil(roomLive, 120)) << joined(walk_->lines());

  EXPECT_EQ(walk_->interrupt(), 128 + SIGINT) << joined(walk_->lines());
  EXPECT_FALSE(roomLive()) << "the room's close request did not reach the site\n"
                           << joined(walk_->lines());
  const auto report = readReport(pictures_->path());
  ASSERT_FALSE(report.is_discarded()) << joined(walk_->lines());
  EXPECT_FALSE(report.value("ok", true));
  const std::string failure = report.value("failure", "");
  EXPECT_NE(failure.find("SIGINT"), std::string::npos) << failure;
  EXPECT_NE(failure.find("broadcast"), std::string::npos) << "names the step: " << failure;
  EXPECT_EQ(report.value("broadcasts", nlohmann::json::array()).size(), 1u) << report.dump(2);
}

// Refused at once or never answered: either way the walk ends by itself within 45 s, naming the
// step it was at and the site it could not reach.
TEST_F(WalkEndingTest, AnUnreachableSiteEndsTheWalkAtTheStepThatMetIt) {
  struct Case {
    const char* name;
    bool listening;
  };
  for (const Case c : {Case{"nothing listens", false}, Case{"the site never answers", true}}) {
    SCOPED_TRACE(c.name);
    SilentListener silent;
    const std::string origin =
        "http://127.0.0.1:" + std::to_string(c.listening ? silent.port() : closedPort());
    startWalk(origin);
    const auto start = std::chrono::steady_clock::now();
    const bool ended =
        base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 45);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ended) << "still walking after " << seconds << " s\n" << joined(walk_->lines());
    EXPECT_NE(walk_->exitStatus(), 0);
    const auto report = readReport(pictures_->path());
    ASSERT_FALSE(report.is_discarded()) << joined(walk_->lines());
    EXPECT_FALSE(report.value("ok", true));
    const std::string failure = report.value("failure", "");
    EXPECT_NE(failure.find("registration"), std::string::npos) << failure;
    EXPECT_NE(failure.find(origin), std::string::npos) << failure;
  }
}

}  // namespace
