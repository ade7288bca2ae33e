#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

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

// Every room the site makes has a stream key of its own, so that a new account's push address
// names a stream.
TEST(SiteState, EveryRoomItMakesHasAStreamKeyOfItsOwn) {
  SiteState state;
  std::lock_guard lock(state.mutex());
  std::set<std::string> keys = {state.rooms.at(SiteState::kDemoRoomId).streamKey};
  for (const char* name : {"13900000001", "13900000002"}) {
    SiteState::Account newcomer;
    newcomer.username = name;
    newcomer.telephone = name;
    SiteState::Account& account = state.addAccount(newcomer);
    const std::string key = state.roomOf(account).streamKey;
    EXPECT_FALSE(key.empty()) << name;
    EXPECT_TRUE(keys.insert(key).second) << name << " shares the key " << key;
    EXPECT_EQ(state.roomOf(account).streamKey, key) << "a room keeps its key";
  }
  EXPECT_FALSE(state.roomOf(*state.accountByName(SiteState::kNoPhoneUser)).streamKey.empty());
}

// A room kept by an older simulator without a key (empty or absent) gets one when loaded; a
// kept key stays.
TEST(SiteStateFile, AKeptRoomWithoutAStreamKeyGetsOneOnLoad) {
  testsupport::TempDir dir;
  nlohmann::json saved;
  {
    SiteState old;
    std::lock_guard lock(old.mutex());
    saved = SiteStateFile::snapshot(old);
  }
  nlohmann::json room = saved["rooms"][0];
  room["roomId"] = 6001;
  room["streamKey"] = "";
  saved["rooms"].push_back(room);
  room["roomId"] = 6002;
  room.erase("streamKey");
  saved["rooms"].push_back(room);
  {
    std::ofstream out(dir.path() / SiteStateFile::kFileName);
    out << saved.dump();
  }
  auto state = std::make_shared<SiteState>();
  SiteStateFile file(state, dir.path());
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  std::lock_guard lock(state->mutex());
  EXPECT_EQ(state->rooms.at(SiteState::kDemoRoomId).streamKey, "demo-stream-key");
  const std::string first = state->rooms.at(6001).streamKey;
  const std::string second = state->rooms.at(6002).streamKey;
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  EXPECT_NE(first, second);
}

TEST(SiteStateFile, ABadFileIsReportedAndChangesNothing) {
  const std::vector<std::string> contents = {
      "not json at all", R"({"version": 99, "accounts": []})",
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
