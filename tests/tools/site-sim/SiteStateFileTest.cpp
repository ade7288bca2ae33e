#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "site-sim/SiteState.h"
#include "site-sim/SiteStateFile.h"
#include "support/TestSupport.h"

namespace {

using sitesim::SiteState;
using sitesim::SiteStateFile;

constexpr int64_t kNow = 1700000000;

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(SiteStateFile, KeepsAccountsSessionsRoomsAndSettingsAcrossARestart) {
  testsupport::TempDir dir;
  const auto folder = dir.path() / "state";
  std::string key;
  {
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, folder);
    ASSERT_TRUE(file.load());  // a first start: nothing there yet
    {
      std::lock_guard lock(state->mutex());
      key = state->openSession(SiteState::kDemoMid, kNow);
      SiteState::Account newcomer;
      newcomer.username = "13900000000";
      newcomer.password = "secret-1";
      newcomer.telephone = "13900000000";
      state->addAccount(newcomer);
      state->rooms[SiteState::kDemoRoomId].title = "改过的标题";
      state->rooms[SiteState::kDemoRoomId].live = true;
      state->blockedUsers.push_back(777);
      state->topics.push_back("跳舞");
      state->attestationStatus = 0;
    }
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;
  }
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder / SiteStateFile::kFileName), 0600u);

  auto restarted = std::make_shared<SiteState>();
  SiteStateFile file(restarted, folder);
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  std::lock_guard lock(restarted->mutex());
  auto session = restarted->session(key, kNow + 60);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->mid, SiteState::kDemoMid);
  auto* newcomer = restarted->accountByName("13900000000");
  ASSERT_TRUE(newcomer);
  EXPECT_EQ(newcomer->password, "secret-1");
  EXPECT_TRUE(restarted->accountByName(SiteState::kDemoUser));
  const auto& room = restarted->rooms[SiteState::kDemoRoomId];
  EXPECT_EQ(room.title, "改过的标题");
  EXPECT_FALSE(room.live) << "a broadcast does not outlive the program";
  EXPECT_EQ(restarted->blockedUsers, std::vector<int64_t>{777});
  EXPECT_EQ(restarted->topics.back(), "跳舞");
  EXPECT_EQ(restarted->attestationStatus, 0);
}

TEST(SiteStateFile, ABadFileIsReportedAndChangesNothing) {
  const std::vector<std::string> contents = {
      "not json at all",
      R"({"version": 99, "accounts": []})",
      R"({"version": 1, "accounts": [{"mid": "text"}]})",
      R"({"version": 1, "accounts": [], "sessions": {}})",  // fields missing
  };
  for (const auto& content : contents) {
    testsupport::TempDir dir;
    {
      std::ofstream out(dir.path() / SiteStateFile::kFileName);
      out << content;
    }
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    EXPECT_FALSE(file.load(&error)) << content;
    EXPECT_FALSE(error.empty()) << content;
    std::lock_guard lock(state->mutex());
    EXPECT_TRUE(state->accountByName(SiteState::kDemoUser)) << content;
    EXPECT_EQ(state->rooms.size(), 1u) << content;
  }
}

}  // namespace
