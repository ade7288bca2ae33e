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

TEST(SiteStateFile, KeepsAccountsSessionsRoomsSettingsAndCommentPortsAcrossARestart) {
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
    file.setCommentPorts({40001, 40002});
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;
  }
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder / SiteStateFile::kFileName), 0600u);

  auto restarted = std::make_shared<SiteState>();
  SiteStateFile file(restarted, folder);
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  EXPECT_EQ(file.commentPorts().v1, 40001);
  EXPECT_EQ(file.commentPorts().v2, 40002);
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
  EXPECT_TRUE(room.live) << "the anchor's stream goes on while the site restarts";
  EXPECT_EQ(restarted->blockedUsers, std::vector<int64_t>{777});
  EXPECT_EQ(restarted->topics.back(), "跳舞");
  EXPECT_EQ(restarted->attestationStatus, 0);
}

// Kept ports that are not ports are left to the system to choose, as on a first start; the
// rest of the state still loads.
TEST(SiteStateFile, KeptCommentPortsThatAreNotPortsAreDropped) {
  const std::vector<std::string> ports = {
      R"({"v1": "40001", "v2": 40002.5})",
      R"({"v1": 70000, "v2": -1})",
      R"({"v1": null})",
      R"([40001, 40002])",
  };
  for (const auto& kept : ports) {
    testsupport::TempDir dir;
    auto state = std::make_shared<SiteState>();
    nlohmann::json saved;
    {
      std::lock_guard lock(state->mutex());
      saved = SiteStateFile::snapshot(*state);
    }
    saved["commentPorts"] = nlohmann::json::parse(kept);
    {
      std::ofstream out(dir.path() / SiteStateFile::kFileName);
      out << saved.dump();
    }
    SiteStateFile file(state, dir.path());
    std::string error;
    EXPECT_TRUE(file.load(&error)) << kept << ": " << error;
    EXPECT_EQ(file.commentPorts().v1, 0) << kept;
    EXPECT_EQ(file.commentPorts().v2, 0) << kept;
  }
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
