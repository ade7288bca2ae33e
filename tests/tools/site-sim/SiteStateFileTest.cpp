#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "site-sim/SiteCommon.h"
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
      newcomer.attestationStatus = 0;
      state->addAccount(newcomer);
      state->rooms[SiteState::kDemoRoomId].title = "改过的标题";
      state->rooms[SiteState::kDemoRoomId].live = true;
      state->rooms[SiteState::kDemoRoomId].blockedUsers.push_back(777);
      state->topics.push_back("跳舞");
      state->shieldKeywords[SiteState::kDemoRoomId] = {"hello", "666"};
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
  EXPECT_EQ(room.blockedUsers, std::vector<int64_t>{777});
  EXPECT_TRUE(restarted->rooms[SiteState::kNoPhoneRoomId].blockedUsers.empty())
      << "each room's list is its own";
  EXPECT_EQ(restarted->topics.back(), "跳舞");
  EXPECT_EQ(newcomer->attestationStatus, 0) << "its application is its own";
  EXPECT_EQ(restarted->accountByName(SiteState::kDemoUser)->attestationStatus, 3);
  EXPECT_EQ(restarted->shieldKeywords[SiteState::kDemoRoomId],
            (std::vector<std::string>{"hello", "666"}))
      << "the room's shield words stay hidden after a restart";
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

// The text of a state file as the program writes it.
std::string savedText() {
  SiteState state;
  std::lock_guard lock(state.mutex());
  return SiteStateFile::snapshot(state).dump(2);
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t roomsOfAFreshState() {
  SiteState fresh;
  std::lock_guard lock(fresh.mutex());
  return fresh.rooms.size();
}

// A file that cannot be taken is reported, changes nothing and is kept beside the new one
// byte for byte, so starting afresh loses none of the accounts it may hold; an earlier kept
// copy is not written over.
TEST(SiteStateFile, ABadFileIsReportedChangesNothingAndIsKeptAside) {
  const std::string whole = savedText();
  std::string mistyped = whole;
  mistyped.replace(mistyped.find("\"version\": 1"), 12, "\"version\": \"1\"");
  const std::vector<std::string> contents = {
      "",
      "not json at all",
      whole.substr(0, whole.size() / 2),                                      // cut short
      R"({"version": 1, "topics": [")" + std::string("\xff\xfe") + R"("]})",  // not UTF-8
      mistyped,
      R"({"version": 99, "accounts": []})",
      R"({"version": 1, "accounts": [{"mid": "text"}]})",
      R"({"version": 1, "accounts": [], "sessions": {}})",  // fields missing
  };
  for (const auto& content : contents) {
    testsupport::TempDir dir;
    const auto path = dir.path() / SiteStateFile::kFileName;
    {
      std::ofstream out(dir.path() / (std::string(SiteStateFile::kFileName) + ".corrupt"));
      out << "kept by an earlier run";
    }
    {
      std::ofstream out(path, std::ios::binary);
      out << content;
    }
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    EXPECT_FALSE(file.load(&error)) << content;
    const auto kept = dir.path() / (std::string(SiteStateFile::kFileName) + ".corrupt-2");
    EXPECT_NE(error.find("kept it as " + kept.string()), std::string::npos) << error;
    EXPECT_EQ(contentOf(kept), content);
    EXPECT_EQ(contentOf(dir.path() / (std::string(SiteStateFile::kFileName) + ".corrupt")),
              "kept by an earlier run");
    {
      std::lock_guard lock(state->mutex());
      EXPECT_TRUE(state->accountByName(SiteState::kDemoUser)) << content;
      EXPECT_EQ(state->rooms.size(), roomsOfAFreshState()) << content;
      state->topics.push_back("新话题");
    }
    EXPECT_TRUE(file.canSave());
    EXPECT_TRUE(file.save(&error)) << error;
    EXPECT_NE(contentOf(path).find("新话题"), std::string::npos);
    EXPECT_EQ(contentOf(kept), content) << "the kept copy stays as it was";
  }
}

// What stands in the file's place without being a regular file of a sane size is refused at
// once, without reading it (a FIFO has no writer, /dev/zero no end), and moved aside as it is;
// the state is saved to a fresh file after it.
TEST(SiteStateFile, WhatIsNotAFileOfASaneSizeIsRefusedAtOnceAndMovedAside) {
  using Make = void (*)(const std::filesystem::path&);
  const std::vector<std::pair<const char*, Make>> cases = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"a link to nothing",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("gone.json", p); }},
      {"a file far too large",
       [](const std::filesystem::path& p) {
         std::ofstream(p) << "{";
         std::filesystem::resize_file(p, SiteStateFile::kMaxBytes + 1);  // sparse
       }},
  };
  for (const auto& [name, make] : cases) {
    testsupport::TempDir dir;
    const auto path = dir.path() / SiteStateFile::kFileName;
    make(path);
    const auto type = std::filesystem::symlink_status(path).type();
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    EXPECT_FALSE(file.load(&error)) << name;
    const auto kept = dir.path() / (std::string(SiteStateFile::kFileName) + ".corrupt");
    EXPECT_NE(error.find("kept it as " + kept.string()), std::string::npos)
        << name << ": " << error;
    EXPECT_EQ(std::filesystem::symlink_status(kept).type(), type) << name;
    {
      std::lock_guard lock(state->mutex());
      state->topics.push_back("新话题");
    }
    EXPECT_TRUE(file.save(&error)) << name << ": " << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << name;
    EXPECT_NE(contentOf(path).find("新话题"), std::string::npos) << name;
  }
}

// The copies kept aside are bounded: with as many as are kept (or far more, as an older
// simulator left), the oldest go for the new one, the load says how many went, and the state is
// saved afresh after it.
TEST(SiteStateFile, OnlyTheLatestKeptCopiesStayAndTheOldestGoForANewOne) {
  struct Case {
    int earlier;  // copies beside the file, the highest numbers the oldest
    int dropped;
  };
  const int kept = SiteStateFile::kMaxKeptAside;
  for (const Case c : {Case{kept - 1, 0}, Case{kept, 1}, Case{100, 100 - kept + 1}}) {
    SCOPED_TRACE(c.earlier);
    testsupport::TempDir dir;
    const auto path = dir.path() / SiteStateFile::kFileName;
    const auto copy = [&](int n) {
      return std::filesystem::path(
          path.string() + (n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n)));
    };
    // The oldest is the one kept first, whatever its name.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int n = 1; n <= c.earlier; ++n) {
      std::ofstream(copy(n)) << "copy " << n;
      std::filesystem::last_write_time(copy(n), now - std::chrono::hours(n));
    }
    std::ofstream(path) << "not json";
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    EXPECT_FALSE(file.load(&error));
    EXPECT_TRUE(file.canSave()) << error;
    if (c.dropped == 1) {
      EXPECT_NE(error.find("; dropped the oldest kept copy, " + copy(c.earlier).string()),
                std::string::npos)
          << error;
    } else if (c.dropped > 1) {
      EXPECT_NE(error.find("; dropped the " + std::to_string(c.dropped) + " oldest kept copies"),
                std::string::npos)
          << error;
    } else {
      EXPECT_EQ(error.find("dropped"), std::string::npos) << error;
    }
    int copies = 0;
    bool newOneKept = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".corrupt") == std::string::npos)
        continue;
      ++copies;
      newOneKept |= contentOf(entry.path()) == "not json";
    }
    EXPECT_EQ(copies, std::min(c.earlier + 1, kept));
    EXPECT_TRUE(newOneKept);
    for (int n = 1; n <= c.earlier - c.dropped; ++n)
      EXPECT_EQ(contentOf(copy(n)), "copy " + std::to_string(n)) << "a newer copy stays";
    EXPECT_TRUE(file.save(&error)) << error;
    EXPECT_NE(contentOf(path).find("demo_anchor"), std::string::npos);
  }
}

// A program that crashed or was killed leaves its rooms' broadcasts to be ended at the next
// start: their stream and heartbeat stopped with it. A clean stop leaves them live.
TEST(SiteStateFile, TheBroadcastsOfARunThatDidNotStopAreEndedAndThoseOfACleanStopGoOn) {
  for (const bool stoppedCleanly : {false, true}) {
    testsupport::TempDir dir;
    {
      auto state = std::make_shared<SiteState>();
      SiteStateFile file(state, dir.path());
      ASSERT_TRUE(file.load());
      file.setRunning(true);
      {
        std::lock_guard lock(state->mutex());
        state->rooms[SiteState::kDemoRoomId].live = true;
      }
      if (stoppedCleanly)
        file.setRunning(false);
      ASSERT_TRUE(file.save());
    }
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    ASSERT_TRUE(file.load());
    const auto ended = file.endBroadcastsLeftLive();
    std::lock_guard lock(state->mutex());
    if (stoppedCleanly) {
      EXPECT_TRUE(ended.empty());
      EXPECT_TRUE(state->rooms[SiteState::kDemoRoomId].live);
    } else {
      EXPECT_EQ(ended, std::vector<int64_t>{SiteState::kDemoRoomId});
      EXPECT_FALSE(state->rooms[SiteState::kDemoRoomId].live);
    }
  }
}

// Each account's room is its own and kept whole: its cover slots with their pictures (in files
// beside the state), its income and records, and its attestation; the demo anchor keeps its
// sample data. A picture whose slot took another goes from the folder.
TEST(SiteStateFile, EachAccountsCoversIncomeAndAttestationAreKeptWithTheirPictures) {
  testsupport::TempDir dir;
  int64_t roomId = 0;
  {
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    ASSERT_TRUE(file.load());
    {
      std::lock_guard lock(state->mutex());
      SiteState::Account newcomer;
      newcomer.username = "newcomer";
      newcomer.telephone = "13900000001";
      SiteState::Account& account = state->addAccount(newcomer);
      account.attestationStatus = 2;
      account.attestationRemark = "照片不清晰";
      SiteState::Room& room = state->roomOf(account);
      roomId = room.roomId;
      room.coverSlots[0].id = "301";
      room.coverSlots[0].cover = SiteState::coverPath("301");
      room.coverSlots[0].status = 1;
      room.coverSlots[0].isCover = true;
      room.coverSlots[1].id = "302";
      room.coverSlots[1].cover = SiteState::coverPath("302");
      room.coverSlots[1].status = -1;
      room.coverSlots[1].reason = "模糊";
      room.cover = SiteState::coverPath("301");
      room.coverStatus = "1";
      room.brokerage = "5";
      room.incomeMonths[0].entries.push_back({"12-14", "收到 辣条 x1<br />金仓鼠 +1"});
      state->coverPictures["301"] = "picture 301";
      state->coverPictures["302"] = "picture 302";
      state->nextCoverId = 303;
    }
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;
  }
  const auto pictures = dir.path() / SiteStateFile::kPictureFolder;
  EXPECT_EQ(modeOf(pictures / "301.jpg"), 0600u);

  auto state = std::make_shared<SiteState>();
  SiteStateFile file(state, dir.path());
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  EXPECT_TRUE(file.dropped().empty()) << file.dropped()[0];
  {
    std::lock_guard lock(state->mutex());
    const SiteState::Account* account = state->accountByName("newcomer");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->attestationStatus, 2);
    EXPECT_EQ(account->attestationRemark, "照片不清晰");
    EXPECT_EQ(state->accountByName(SiteState::kDemoUser)->attestationStatus, 3);
    const SiteState::Room& room = state->rooms.at(roomId);
    ASSERT_EQ(room.coverSlots.size(), 4u);
    EXPECT_EQ(room.coverSlots[0].id, "301");
    EXPECT_EQ(room.coverSlots[0].status, 1);
    EXPECT_TRUE(room.coverSlots[0].isCover);
    EXPECT_EQ(room.coverSlots[1].reason, "模糊");
    EXPECT_EQ(room.coverSlots[2].status, 2);
    EXPECT_TRUE(room.coverSlots[3].lock) << "the fourth slot opens at level 30";
    EXPECT_EQ(room.cover, SiteState::coverPath("301"));
    EXPECT_EQ(room.coverStatus, "1");
    EXPECT_EQ(room.brokerage, "5");
    ASSERT_EQ(room.incomeMonths.size(), 1u);
    EXPECT_EQ(room.incomeMonths[0].entries.size(), 1u);
    EXPECT_EQ(state->coverPictures.at("301"), "picture 301");
    EXPECT_EQ(state->coverPictures.at("302"), "picture 302");
    EXPECT_GE(state->nextCoverId, 303);
    const SiteState::Room& demo = state->rooms.at(SiteState::kDemoRoomId);
    EXPECT_EQ(demo.brokerage, "1234567");
    EXPECT_EQ(demo.incomeMonths.size(), SiteState::defaultIncomeMonths().size());
    // The second slot takes another picture.
    state->coverPictures.erase("302");
    state->coverPictures["303"] = "picture 303";
    state->rooms.at(roomId).coverSlots[1].id = "303";
  }
  ASSERT_TRUE(file.save(&error)) << error;
  EXPECT_FALSE(std::filesystem::exists(pictures / "302.jpg"));
  EXPECT_EQ(contentOf(pictures / "303.jpg"), "picture 303");
  EXPECT_EQ(contentOf(pictures / "301.jpg"), "picture 301");
}

// A new account's room starts with its own empty figures and no records, in the month it was
// made; the demo anchor keeps its sample figures.
TEST(SiteState, ANewAccountsRoomHasItsOwnEmptyFigures) {
  SiteState state;
  std::lock_guard lock(state.mutex());
  SiteState::Account newcomer;
  newcomer.username = "newcomer";
  const SiteState::Room& room = state.roomOf(state.addAccount(newcomer));
  EXPECT_EQ(room.brokerage, "0");
  EXPECT_EQ(room.hamster, "0");
  EXPECT_EQ(room.monthHamster, "0");
  EXPECT_EQ(room.fans, 0);
  ASSERT_EQ(room.incomeMonths.size(), 1u);
  EXPECT_TRUE(room.incomeMonths[0].entries.empty());
  EXPECT_EQ(room.coverSlots.size(), SiteState::kCoverSlots);
  EXPECT_EQ(room.masterLevel, 1);
  EXPECT_FALSE(room.isMedal);
  EXPECT_EQ(room.medalName, "");
  EXPECT_EQ(state.rooms.at(SiteState::kDemoRoomId).brokerage, "1234567");
  EXPECT_TRUE(state.rooms.at(SiteState::kDemoRoomId).isMedal);

  // The month is the site's (eight hours ahead of UTC).
  struct Case {
    int64_t now;
    const char* label;
    const char* value;
  };
  for (const Case c : {Case{1765641600, "12月", "202512"},  // 2025-12-13 16:00 UTC
                       Case{1767196800, "1月", "202601"},   // 2025-12-31 16:00 UTC
                       Case{1767196799, "12月", "202512"}}) {
    const auto months = SiteState::newIncomeMonths(c.now);
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].label, c.label) << c.now;
    EXPECT_EQ(months[0].value, c.value) << c.now;
  }
}

// The saved state of the demo anchor and one more account, whose room has shield keywords.
nlohmann::json savedWithKeywords() {
  SiteState state;
  std::lock_guard lock(state.mutex());
  SiteState::Account newcomer;
  newcomer.username = "newcomer";
  newcomer.telephone = "13900000001";
  state.roomOf(state.addAccount(newcomer));
  state.shieldKeywords[SiteState::kDemoRoomId] = {"hello"};
  return SiteStateFile::snapshot(state);
}

// An entry the site would not have kept costs that entry, told, and nothing else: the
// accounts, the other rooms' keywords and the room the entry is in stay.
TEST(SiteStateFile, ABadEntryCostsThatEntryAndIsTold) {
  using Edit = void (*)(nlohmann::json&);
  struct Case {
    const char* name;
    Edit edit;
    std::vector<std::string> demoKeywords;
    size_t told;
  };
  const std::vector<Case> cases = {
      {"a room id that is not a number",
       [](nlohmann::json& s) { s["shieldKeywords"]["abc"] = {"x"}; },
       {"hello"},
       1},
      {"a room id past 64 bits",
       [](nlohmann::json& s) { s["shieldKeywords"]["1180591620717411303424"] = {"x"}; },
       {"hello"},
       1},
      {"a keyword that is not text",
       [](nlohmann::json& s) {
         s["shieldKeywords"]["5201"] = {"hello", 5, "666"};
       },
       {"hello", "666"},
       1},
      {"ids that would have been merged into one room",
       [](nlohmann::json& s) {
         s["shieldKeywords"][" 5201"] = {"blank"};
         s["shieldKeywords"]["5201abc"] = {"tail"};
         s["shieldKeywords"]["05201"] = {"zero"};
       },
       {"hello"},
       3},
      {"a keyword longer than the site takes",
       [](nlohmann::json& s) {
         s["shieldKeywords"]["5201"] = {"hello", std::string(SiteState::kMaxKeywordUnits + 1, 'k')};
       },
       {"hello"},
       1},
      {"keywords of every room that are not an object",
       [](nlohmann::json& s) { s["shieldKeywords"] = "hello"; },
       {},
       1},
      {"keywords that are not a list",
       [](nlohmann::json& s) { s["shieldKeywords"]["5202"] = "x"; },
       {"hello"},
       1},
      {"an account of another shape",
       [](nlohmann::json& s) {
         s["accounts"].push_back({{"mid", "text"}});
       },
       {"hello"},
       1},
      {"an account that takes an earlier one's name",
       [](nlohmann::json& s) {
         auto copy = s["accounts"][0];
         copy["mid"] = 900;
         s["accounts"].push_back(copy);
       },
       {"hello"},
       1},
      {"a room of another shape",
       [](nlohmann::json& s) {
         s["rooms"].push_back({{"roomId", "x"}});
       },
       {"hello"},
       1},
      {"a blocked user who is not a number",
       [](nlohmann::json& s) {
         s["blockedUsers"] = {1, "2", 3};
       },
       {"hello"},
       1},
      {"a cover slot whose id is a path",
       [](nlohmann::json& s) { s["rooms"][0]["coverSlots"][0]["id"] = "../../site-state.json"; },
       {"hello"},
       1},
      {"an attestation of another shape",
       [](nlohmann::json& s) { s["accounts"][0]["attestationStatus"] = "under review"; },
       {"hello"},
       1},
      {"a cover slot whose id has no id after it",
       [](nlohmann::json& s) { s["rooms"][0]["coverSlots"][0]["id"] = std::to_string(INT64_MAX); },
       {"hello"},
       1},
      {"a next cover id with no id after it",
       [](nlohmann::json& s) { s["nextCoverId"] = INT64_MAX; },
       {"hello"},
       1},
      {"a next image id with no id after it",
       [](nlohmann::json& s) { s["nextImageId"] = INT64_MAX; },
       {"hello"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    nlohmann::json saved = savedWithKeywords();
    c.edit(saved);
    std::ofstream(dir.path() / SiteStateFile::kFileName) << saved.dump();
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    ASSERT_TRUE(file.load(&error)) << error;
    EXPECT_EQ(file.dropped().size(), c.told) << testing::PrintToString(file.dropped());
    std::lock_guard lock(state->mutex());
    EXPECT_TRUE(state->accountByName("newcomer"));
    EXPECT_TRUE(state->accountByName(SiteState::kDemoUser));
    EXPECT_EQ(state->shieldKeywords[SiteState::kDemoRoomId], c.demoKeywords);
    EXPECT_EQ(state->rooms.at(SiteState::kDemoRoomId).coverSlots.size(), SiteState::kCoverSlots);
    // The next cover the site takes gets an id of its own, after every kept one.
    EXPECT_LT(state->nextCoverId, INT64_MAX);
    EXPECT_LT(state->nextImageId, INT64_MAX);
    for (const auto& [id, room] : state->rooms)
      for (const auto& slot : room.coverSlots)
        EXPECT_LT(sitesim::SiteCommon::number(slot.id).value_or(0), state->nextCoverId) << id;
  }
}

// Entries that contradict one another or name what the file does not hold are told, one line
// each, and mended as the site would have it: each room publishes under a key of its own, a
// session belongs to an account, and an account's room exists.
TEST(SiteStateFile, EntriesThatNameWhatTheSiteDoesNotHoldAreToldAndMended) {
  using Edit = void (*)(nlohmann::json&);
  using Check = void (*)(SiteState&);
  struct Case {
    const char* name;
    Edit edit;
    const char* told;
    Check check;
  };
  const Case cases[] = {
      {"two rooms with one stream key",
       [](nlohmann::json& s) {
         auto copy = s["rooms"][0];
         copy["roomId"] = 6001;
         s["rooms"].push_back(copy);
       },
       "room 6001's stream key dropped: room 5201 has it",
       [](SiteState& state) {
         EXPECT_EQ(state.rooms.at(SiteState::kDemoRoomId).streamKey, "demo-stream-key");
         EXPECT_FALSE(state.rooms.at(6001).streamKey.empty());
         std::set<std::string> keys;
         for (const auto& [id, room] : state.rooms)
           EXPECT_TRUE(keys.insert(room.streamKey).second) << id;
       }},
      {"a session of an account the site does not have",
       [](nlohmann::json& s) {
         s["sessions"]["orphan-key"] = {{"mid", 424242}, {"expires", kNow + 600}};
       },
       "1 session dropped: no account of the site has its id",
       [](SiteState& state) { EXPECT_FALSE(state.session("orphan-key", kNow)); }},
      {"an account whose room is not kept",
       [](nlohmann::json& s) {
         for (auto& account : s["accounts"])
           if (account["username"] == "newcomer")
             account["roomId"] = 7777;
       },
       "newcomer's room 7777 dropped: no such room is kept",
       [](SiteState& state) {
         const auto* room = state.roomById(7777);
         ASSERT_TRUE(room);
         EXPECT_FALSE(room->streamKey.empty());
         EXPECT_EQ(state.accountByName("newcomer")->roomId, 7777);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    nlohmann::json saved = savedWithKeywords();
    saved["sessions"]["demo-key"] = {{"mid", SiteState::kDemoMid}, {"expires", kNow + 600}};
    c.edit(saved);
    std::ofstream(dir.path() / SiteStateFile::kFileName) << saved.dump();
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    ASSERT_TRUE(file.load(&error)) << error;
    const auto told = file.dropped();
    ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
    EXPECT_TRUE(told[0].starts_with(c.told)) << told[0];
    std::lock_guard lock(state->mutex());
    EXPECT_TRUE(state->accountByName("newcomer"));
    EXPECT_TRUE(state->session("demo-key", kNow)) << "the other entries stay";
    c.check(*state);
  }
}

// Whatever the site takes within its bounds fits the file it reads back: every account it
// registers, each with the most sessions it keeps, a full room (title, keywords, slots) of the
// longest texts it takes, and its full lists. The texts are control characters, which the file
// writes six bytes each.
TEST(SiteStateFile, AStateAtEveryBoundFitsTheFileItIsReadFrom) {
  testsupport::TempDir dir;
  auto state = std::make_shared<SiteState>();
  {
    std::lock_guard lock(state->mutex());
    const auto longest = [](size_t bytes) { return std::string(bytes, '\x01'); };
    while (state->accountCount() < SiteState::kMaxAccounts) {
      SiteState::Account account;
      account.username =
          longest(SiteState::kMaxNameBytes - 6) + std::to_string(100000 + state->accountCount());
      account.password = longest(SiteState::kMaxPasswordBytes);
      account.telephone = std::to_string(100000000000000 + state->accountCount());
      account.attestationStatus = 0;
      account.attestationCardNumber = longest(SiteState::kMaxCardNumberBytes);
      SiteState::Room& room = state->roomOf(state->addAccount(account));
      room.title = longest(SiteState::kMaxTitleUnits);
      for (size_t i = 0; i < SiteState::kMaxKeywordsPerRoom; ++i)
        state->shieldKeywords[room.roomId].push_back(longest(SiteState::kMaxKeywordUnits - 3) +
                                                     std::to_string(100 + i));
      // Slots as full as uploads leave them (their pictures are files of their own).
      for (auto& slot : room.coverSlots) {
        slot.cover = SiteState::coverPath(std::to_string(state->nextCoverId++));
        slot.status = -1;
        slot.reason = "图片不符合要求";
      }
    }
    // Full blocked lists, in as many rooms as the site's bound for all of them allows.
    size_t blocked = 0;
    for (auto& [id, room] : state->rooms) {
      while (blocked < SiteState::kMaxBlockedUsersOnSite &&
             room.blockedUsers.size() < SiteState::kMaxBlockedUsers)
        room.blockedUsers.push_back(INT64_MAX - static_cast<int64_t>(blocked++));
    }
    for (size_t i = 0; i < SiteState::kMaxUploadedImages; ++i)
      state->uploadedImages[state->nextImageId++] = "http://127.0.0.1/iden/9001.jpg";
  }
  // Each account's sessions, as many logins leave them (written here: a login at a time takes
  // long at this count).
  nlohmann::json saved;
  {
    std::lock_guard lock(state->mutex());
    saved = SiteStateFile::snapshot(*state);
  }
  size_t key = 0;
  for (const auto& account : saved["accounts"]) {
    for (size_t i = 0; i < SiteState::kMaxSessionsPerAccount; ++i) {
      char name[33];
      std::snprintf(name, sizeof name, "%032zx", key++);
      saved["sessions"][name] = {{"mid", account["mid"]}, {"expires", INT64_MAX}};
    }
  }
  std::ofstream(dir.path() / SiteStateFile::kFileName) << saved.dump();
  SiteStateFile file(state, dir.path());
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  {
    std::lock_guard lock(state->mutex());
    state->topics.push_back("新话题");  // so that it is written as the program writes it
  }
  ASSERT_TRUE(file.save(&error)) << error;
  const auto size = std::filesystem::file_size(dir.path() / SiteStateFile::kFileName);
  EXPECT_LE(size, SiteStateFile::kMaxBytes);
  std::printf("a state at every bound: %ju bytes of %ju\n", static_cast<uintmax_t>(size),
              static_cast<uintmax_t>(SiteStateFile::kMaxBytes));
  auto restarted = std::make_shared<SiteState>();
  SiteStateFile again(restarted, dir.path());
  ASSERT_TRUE(again.load(&error)) << error;
  EXPECT_TRUE(again.dropped().empty()) << again.dropped()[0];
  std::lock_guard lock(restarted->mutex());
  EXPECT_EQ(restarted->accountCount(), SiteState::kMaxAccounts);
}

// A state that has grown past what the file may hold (here by a change made behind the site's
// bounds) is not written: the last file stays, with every account it holds.
TEST(SiteStateFile, AStateLargerThanTheFileMayHoldIsNotWrittenAndTheLastFileStays) {
  testsupport::TempDir dir;
  auto state = std::make_shared<SiteState>();
  SiteStateFile file(state, dir.path());
  ASSERT_TRUE(file.load());
  {
    std::lock_guard lock(state->mutex());
    SiteState::Account newcomer;
    newcomer.username = "newcomer";
    state->addAccount(newcomer);
  }
  ASSERT_TRUE(file.save());
  const std::string before = contentOf(dir.path() / SiteStateFile::kFileName);
  {
    std::lock_guard lock(state->mutex());
    state->rooms.at(SiteState::kDemoRoomId).title = std::string(9 * 1000 * 1000, 't');
  }
  std::string error;
  EXPECT_FALSE(file.save(&error));
  EXPECT_NE(error.find("it is not written"), std::string::npos) << error;
  EXPECT_EQ(contentOf(dir.path() / SiteStateFile::kFileName), before);
}

// An account keeps its latest sessions, as a site logs out the oldest device; another
// account's sessions stay, and a session that has ended goes.
TEST(SiteState, AnAccountKeepsItsLatestSessionsOnly) {
  SiteState state;
  std::lock_guard lock(state.mutex());
  const std::string other = state.openSession(SiteState::kNoPhoneMid, kNow);
  const std::string ended = state.openSession(SiteState::kNoPhoneMid, kNow - 40 * 86400);
  std::vector<std::string> keys;
  for (size_t i = 0; i < SiteState::kMaxSessionsPerAccount + 3; ++i)
    keys.push_back(state.openSession(SiteState::kDemoMid, kNow + static_cast<int64_t>(i)));
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(state.session(keys[i], kNow).has_value(), i >= 3) << i;
  EXPECT_TRUE(state.session(other, kNow));
  EXPECT_FALSE(state.session(ended, kNow - 40 * 86400 + 1)) << "an ended session is gone";
}

// A string holding half of a UTF-16 surrogate pair ("\ud800" alone), which no site sends, costs
// the entry that holds it and nothing more: the parser alone would set the whole state aside
// for it. A whole pair is a character like any other.
TEST(SiteStateFile, AStringWithHalfASurrogatePairCostsOnlyItsEntry) {
  struct Case {
    const char* name;
    const char* placeholder;  // a string of the saved text, replaced whole
    const char* written;
    std::vector<std::string> demoKeywords;
    std::string demoTitle;
    size_t told;
  };
  const std::vector<Case> cases = {
      {"a keyword that is a first half", R"("KEYWORD")", R"("\ud800")", {"hello"}, "TITLE", 1},
      {"a second half among text", R"("KEYWORD")", R"("ab\uDC00c")", {"hello"}, "TITLE", 1},
      {"a first half before text", R"("KEYWORD")", R"("\ud800abc")", {"hello"}, "TITLE", 1},
      {"two first halves", R"("KEYWORD")", R"("\ud800\ud800\udc00")", {"hello"}, "TITLE", 1},
      {"a room's title", R"("TITLE")", R"("\udbff")", {"hello", "KEYWORD"}, "", 1},
      {"a room id of the keywords",
       R"("5202")",
       R"("52\ud80002")",
       {"hello", "KEYWORD"},
       "TITLE",
       1},
      {"a whole pair",
       R"("KEYWORD")",
       R"("\ud83d\ude00")",
       {"hello", "\xF0\x9F\x98\x80"},
       "TITLE",
       0},
      {"an escaped backslash before a u",
       R"("KEYWORD")",
       R"("\\ud800")",
       {"hello", "\\ud800"},
       "TITLE",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json saved = savedWithKeywords();
    saved["shieldKeywords"]["5201"] = {"hello", "KEYWORD"};
    saved["shieldKeywords"]["5202"] = {"x"};
    saved["rooms"][0]["title"] = "TITLE";
    std::string text = saved.dump();
    const size_t at = text.find(c.placeholder);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.placeholder).size(), c.written);
    testsupport::TempDir dir;
    std::ofstream(dir.path() / SiteStateFile::kFileName) << text;
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    ASSERT_TRUE(file.load(&error)) << error;
    EXPECT_EQ(file.dropped().size(), c.told) << testing::PrintToString(file.dropped());
    std::lock_guard lock(state->mutex());
    EXPECT_TRUE(state->accountByName("newcomer"));
    EXPECT_EQ(state->shieldKeywords[SiteState::kDemoRoomId], c.demoKeywords);
    EXPECT_EQ(state->rooms.at(SiteState::kDemoRoomId).title, c.demoTitle);
  }
}

// A file that holds more than the site keeps (kept by hand, or by a simulator with larger
// bounds) loads within the bounds, as if the site had taken it: the newest accounts, each
// account's latest sessions, the blocked users all rooms together keep; one line says what
// went.
TEST(SiteStateFile, AFileBeyondTheSitesBoundsLoadsWithinThem) {
  using Edit = void (*)(nlohmann::json&);
  using Check = void (*)(SiteState&);
  struct Case {
    const char* name;
    Edit edit;
    Check check;
  };
  const std::vector<Case> cases = {
      {"one account more than the site registers",
       [](nlohmann::json& s) {
         for (size_t n = s["accounts"].size(); n <= SiteState::kMaxAccounts; ++n) {
           auto account = s["accounts"].back();
           account["mid"] = 200000 + static_cast<int64_t>(n);
           account["username"] = "user" + std::to_string(n);
           account["telephone"] = std::to_string(13800000000 + n);
           account["attestationCardNumber"] = "";
           s["accounts"].push_back(account);
         }
       },
       [](SiteState& state) {
         EXPECT_EQ(state.accountCount(), SiteState::kMaxAccounts);
         EXPECT_FALSE(state.accountByName(SiteState::kDemoUser)) << "the oldest goes";
         EXPECT_TRUE(state.accountByName("user" + std::to_string(SiteState::kMaxAccounts)));
       }},
      {"33 sessions of one account",
       [](nlohmann::json& s) {
         for (int64_t i = 0; i < 33; ++i)
           s["sessions"]["key" + std::to_string(i)] = {{"mid", SiteState::kDemoMid},
                                                       {"expires", kNow + 1000 + i}};
         s["sessions"]["other"] = {{"mid", SiteState::kNoPhoneMid}, {"expires", kNow + 1000}};
       },
       [](SiteState& state) {
         for (int64_t i = 0; i < 33; ++i) {
           EXPECT_EQ(state.session("key" + std::to_string(i), kNow).has_value(),
                     i >= 33 - static_cast<int64_t>(SiteState::kMaxSessionsPerAccount))
               << i;
         }
         EXPECT_TRUE(state.session("other", kNow)) << "another account's stays";
       }},
      {"an older file's blocked list for the whole site, with many rooms",
       [](nlohmann::json& s) {
         for (int64_t uid = 1; uid <= static_cast<int64_t>(SiteState::kMaxBlockedUsers); ++uid)
           s["blockedUsers"].push_back(uid);
         for (int64_t id = 7001; id <= 7045; ++id) {
           auto room = s["rooms"][0];
           room["roomId"] = id;
           room["streamKey"] = "key-" + std::to_string(id);
           s["rooms"].push_back(room);
         }
       },
       [](SiteState& state) {
         EXPECT_EQ(state.blockedUserCount(), SiteState::kMaxBlockedUsersOnSite);
         const auto& demo = state.rooms.at(SiteState::kDemoRoomId).blockedUsers;
         ASSERT_EQ(demo.size(), SiteState::kMaxBlockedUsers) << "each room keeps them";
         EXPECT_EQ(demo.front(), 1);
         EXPECT_EQ(demo.back(), static_cast<int64_t>(SiteState::kMaxBlockedUsers));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json saved = savedWithKeywords();
    c.edit(saved);
    testsupport::TempDir dir;
    std::ofstream(dir.path() / SiteStateFile::kFileName) << saved.dump();
    auto state = std::make_shared<SiteState>();
    SiteStateFile file(state, dir.path());
    std::string error;
    ASSERT_TRUE(file.load(&error)) << error;
    EXPECT_EQ(file.dropped().size(), 1u) << testing::PrintToString(file.dropped());
    std::lock_guard lock(state->mutex());
    c.check(*state);
  }
}

// Every entry of a folder, each with what it holds (a file's bytes, a link's target, a
// folder's entries).
std::map<std::string, std::string> listing(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_symlink())
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      entries[name] = contentOf(entry.path());
    else
      entries[name] = "folder";
  }
  return entries;
}

// The pictures' folder is the site's own: what it reads there (and serves to anyone) and what it
// removes are only picture files it wrote. A link, in the folder's place or a picture's, is
// neither followed nor removed and is told once; a folder or another name that merely ends in
// ".jpg" stays, and so does all that another folder holds.
TEST(SiteStateFile, OnlyPictureFilesTheSiteWroteAreReadOrRemoved) {
  using Make = void (*)(const std::filesystem::path& covers, const std::filesystem::path& outside);
  struct Case {
    const char* name;
    Make make;
    std::vector<std::string> gone;  // pictures of the site's own that no slot holds
    std::vector<std::string> told;  // what the lines say, in order
  };
  const std::vector<Case> cases = {
      {"the pictures' folder a link to another folder",
       [](const std::filesystem::path& covers, const std::filesystem::path& outside) {
         std::ofstream(outside / "301.jpg") << "secret";
         std::filesystem::create_symlink(outside, covers);
       },
       {},
       {"covers is a link"}},
      {"links, folders and other names in the pictures' folder",
       [](const std::filesystem::path& covers, const std::filesystem::path&) {
         std::filesystem::create_directories(covers / "album.jpg");
         std::ofstream(covers / "album.jpg" / "photo.txt") << "photo";
         std::filesystem::create_directories(covers / "888.jpg");
         std::ofstream(covers / "888.jpg" / "photo.txt") << "photo";
         std::ofstream(covers / "holiday.jpg") << "holiday";
         std::ofstream(covers / "999.jpg") << "an old picture";
         std::filesystem::create_symlink("/etc/passwd", covers / "301.jpg");
         std::filesystem::create_symlink("/etc/hostname", covers / "998.jpg");
       },
       {"999.jpg"},
       {"cover picture 301 dropped: a link, not a file", "left 2 links"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir, elsewhere;
    const auto covers = dir.path() / SiteStateFile::kPictureFolder;
    const auto outside = elsewhere.path();
    std::filesystem::create_directories(outside / "holiday.jpg");
    std::ofstream(outside / "holiday.jpg" / "beach.jpg") << "beach";
    std::ofstream(outside / "1.jpg") << "one";
    std::ofstream(outside / "photo.jpg") << "photo";
    nlohmann::json saved = savedWithKeywords();
    saved["rooms"][0]["coverSlots"][0]["id"] = "301";
    saved["rooms"][0]["coverSlots"][0]["cover"] = SiteState::coverPath("301");
    std::ofstream(dir.path() / SiteStateFile::kFileName) << saved.dump();
    c.make(covers, outside);
    const auto outsideBefore = listing(outside);
    auto before = listing(covers);
    for (const auto& name : c.gone)
      before.erase(name);

    // A start, a new picture in the second slot, and a stop.
    auto state = std::make_shared<SiteState>();
    {
      SiteStateFile file(state, dir.path());
      std::string error;
      ASSERT_TRUE(file.load(&error)) << error;
      const auto told = file.dropped();
      ASSERT_EQ(told.size(), c.told.size()) << testing::PrintToString(told);
      for (size_t i = 0; i < told.size(); ++i)
        EXPECT_NE(told[i].find(c.told[i]), std::string::npos) << told[i];
      {
        std::lock_guard lock(state->mutex());
        EXPECT_FALSE(state->coverPictures.count("301")) << "nothing read through a link";
        state->rooms.at(SiteState::kDemoRoomId).coverSlots[1].id = "302";
        state->coverPictures["302"] = "a new picture";
      }
      EXPECT_TRUE(file.save(&error)) << error;
    }
    EXPECT_EQ(listing(outside), outsideBefore);
    auto after = listing(covers);
    after.erase("302.jpg");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
