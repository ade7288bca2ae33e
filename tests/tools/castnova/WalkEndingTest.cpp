// How a headless walk ends when it cannot go on: stopped by a signal while the room is on the
// air, the room is closed on the site and the report written.
#include <gtest/gtest.h>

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

nlohmann::json readReport(const std::filesystem::path& folder) {
  std::ifstream in(folder / "report.json");
  return nlohmann::json::parse(in, nullptr, false);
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
  EXPECT_FALSE(roomLive()) << "the room's close request did not reach the site";
  const auto report = readReport(pictures_->path());
  ASSERT_FALSE(report.is_discarded()) << joined(walk_->lines());
  EXPECT_FALSE(report.value("ok", true));
  const std::string failure = report.value("failure", "");
  EXPECT_NE(failure.find("SIGINT"), std::string::npos) << failure;
  EXPECT_NE(failure.find("broadcast"), std::string::npos) << "names the step: " << failure;
  EXPECT_EQ(report.value("broadcasts", nlohmann::json::array()).size(), 1u) << report.dump(2);
}

}  // namespace
