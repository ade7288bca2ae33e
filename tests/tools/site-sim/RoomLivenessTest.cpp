// The site ends a live room whose app and stream have gone: no online heartbeat and no report of
// its stream from the ingest for 90 s. A room an earlier run left live gets the same time from
// the program's start. Its anchor's heartbeats or the ingest's reports keep a room on the air,
// however long; once they stop, the room ends 90 s after the last.
//
// A room the site takes off the air, for silence or by a close of whoever sent it, is told so on
// its comment connections of both versions, and so is a connection that joins it before it goes
// live again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RawClient.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/IngestReports.h"
#include "site-sim/RoomLiveness.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteCommon.h"
#include "site-sim/SiteSim.h"
#include "site-sim/SiteState.h"

namespace {

using sitesim::RoomLiveness;
using sitesim::SiteState;
using sitesimtest::signedRequest;

class RoomLivenessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim_.start(0, &error)) << error;
    state_ = sitesim::ServiceSites::install(sim_);
    sitesim::IngestReports::install(sim_.http(), state_);
    std::lock_guard lock(state_->mutex());
    accessKey_ = state_->openSession(SiteState::kDemoMid, sitesim::SiteCommon::now());
  }

  bool goLive(const char* status = "1") {
    return signedRequest(sim_.httpPort(), "GET", "/live/assistant/live_status_mng", accessKey_,
                         {{"roomId", std::to_string(SiteState::kDemoRoomId)}, {"status", status}})
               .find(R"("code":0)") != std::string::npos;
  }
  bool close() { return goLive("0"); }
  void heartbeat() {
    const std::string reply =
        signedRequest(sim_.httpPort(), "GET", "/live/mobile/userOnlineHeart", accessKey_, {});
    EXPECT_NE(reply.find(R"("code":0)"), std::string::npos) << reply;
  }
  // The ingest's report, as nginx posts it: its own fields, then the publisher's query.
  void report(const std::string& call, const std::string& key = "demo-stream-key") {
    const std::string body = "app=live&flashver=FMLE/3.0&tcurl=rtmp://127.0.0.1:1935/live&addr=" +
                             std::string("127.0.0.1&clientid=1&call=") + call + "&name=" + key +
                             "&type=live&name=other";
    sitesimtest::RawClient http(sim_.httpPort());
    http.write("POST " + std::string(sitesim::IngestReports::kPath) +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded"
               "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const std::string reply = http.readReply();
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << reply;
  }
  bool live() {
    std::lock_guard lock(state_->mutex());
    return state_->rooms[SiteState::kDemoRoomId].live;
  }
  bool streamAtIngest() {
    std::lock_guard lock(state_->mutex());
    return state_->rooms[SiteState::kDemoRoomId].onAir.streamAtIngest;
  }

  base::ScopedManualClock clock_;
  sitesim::SiteSim sim_;
  std::shared_ptr<SiteState> state_;
  std::string accessKey_;
};

// Each case: what happens at which second after going live, and the second from which the room
// is off the air.
TEST_F(RoomLivenessTest, ALiveRoomEndsNinetySecondsAfterItsLastSignOfLife) {
  struct Sign {
    double at;
    const char* what;  // "heartbeat", or the ingest's call
    const char* key = "demo-stream-key";
  };
  struct Case {
    const char* name;
    std::vector<Sign> signs;
    double endsAt;
  };
  const std::vector<Case> cases = {
      {"nothing after going live", {}, 90},
      {"the app's heartbeats, then none", {{60, "heartbeat"}, {120, "heartbeat"}}, 210},
      {"a stream reported every 30 s, then none",
       {{2, "publish"}, {32, "update_publish"}, {62, "update_publish"}, {92, "update_publish"}},
       182},
      {"a stream that stops", {{2, "publish"}, {50, "publish_done"}}, 140},
      {"a stream of another room", {{2, "publish", "someone-else"}}, 90},
      {"an unknown report", {{2, "play"}}, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(goLive());
    double now = 0;
    auto lookAt = [&](double second) {
      clock_.advance(second - now);
      now = second;
      return RoomLiveness::endSilentRooms(*state_);
    };
    for (const auto& sign : c.signs) {
      EXPECT_TRUE(lookAt(sign.at).empty()) << sign.at;
      if (std::string(sign.what) == "heartbeat")
        heartbeat();
      else
        report(sign.what, sign.key);
    }
    EXPECT_TRUE(lookAt(c.endsAt - 1).empty());
    EXPECT_TRUE(live());
    EXPECT_EQ(lookAt(c.endsAt), std::vector<int64_t>{SiteState::kDemoRoomId});
    EXPECT_FALSE(live());
    EXPECT_FALSE(streamAtIngest()) << "a room off the air has no stream of its broadcast";
    // Once ended it stays so, and is never ended twice.
    EXPECT_TRUE(lookAt(c.endsAt + 200).empty());
    EXPECT_FALSE(live());
  }
}

// The ingest's reports say whether the room's stream is there.
TEST_F(RoomLivenessTest, TheIngestsReportsSayWhetherTheRoomsStreamIsThere) {
  ASSERT_TRUE(goLive());
  EXPECT_FALSE(streamAtIngest());
  report("publish");
  EXPECT_TRUE(streamAtIngest());
  report("update_publish");
  EXPECT_TRUE(streamAtIngest());
  report("publish_done");
  EXPECT_FALSE(streamAtIngest());
  report("publish", "someone-else");
  EXPECT_FALSE(streamAtIngest());
}

// A room found live when the program starts (a run stopped under it) has 90 s from the first
// look for its app to show itself; a simulator restarted under a running app keeps the room.
TEST_F(RoomLivenessTest, ARoomLeftLiveByAnEarlierRunHasNinetySecondsFromTheStart) {
  for (const bool appComesBack : {false, true}) {
    SCOPED_TRACE(appComesBack ? "its app beats its heart" : "nothing comes");
    {
      std::lock_guard lock(state_->mutex());
      state_->rooms[SiteState::kDemoRoomId].live = true;  // as a state file keeps it
      state_->rooms[SiteState::kDemoRoomId].onAir = {};
    }
    EXPECT_TRUE(RoomLiveness::endSilentRooms(*state_).empty()) << "the first look";
    clock_.advance(89);
    EXPECT_TRUE(RoomLiveness::endSilentRooms(*state_).empty());
    if (appComesBack)
      heartbeat();
    clock_.advance(1);
    const auto ended = RoomLiveness::endSilentRooms(*state_);
    EXPECT_EQ(live(), appComesBack);
    EXPECT_EQ(ended.empty(), appComesBack);
    std::lock_guard lock(state_->mutex());
    state_->rooms[SiteState::kDemoRoomId].live = false;
  }
}

// A client of `server`'s connection that joined `roomId`, its greeting answered.
std::unique_ptr<sitesimtest::RawClient> joined(sitesim::CommentServer& server,
                                               bool firstVersion,
                                               int64_t roomId) {
  const size_t before = server.greetingCount();
  auto client = std::make_unique<sitesimtest::RawClient>(server.port());
  if (firstVersion) {
    std::string body;
    for (const uint32_t value : {static_cast<uint32_t>(roomId), uint32_t{7}})
      for (const int shift : {24, 16, 8, 0})
        body.push_back(static_cast<char>((value >> shift) & 0xFF));
    client->write(sitesim::CommentServerV1::packet(0x0101, body));
  } else {
    client->write(sitesim::CommentServerV2::packet(
        7, R"({"roomid":)" + std::to_string(roomId) + R"(,"uid":7})"));
  }
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return server.greetingCount() > before; }, 10));
  return client;
}

// What `client` heard until the last word of `servers` to everyone (sent now), that word
// included.
std::string heard(sitesimtest::RawClient& client,
                  const std::vector<sitesim::CommentServer*>& servers) {
  for (auto* server : servers)
    server->sendToAll(server->commandPacket(R"({"cmd":"WELCOME","msg":"last"})"));
  std::string received;
  std::error_code ec;
  while (received.find("WELCOME") == std::string::npos && !ec)
    received += client.readSome(ec);
  return received;
}

size_t timesTold(const std::string& received) {
  size_t count = 0;
  const std::string told = sitesim::RoomLiveness::endedCommand();
  for (size_t at = received.find(told); at != std::string::npos; at = received.find(told, at + 1))
    ++count;
  return count;
}

// The site tells a room whose broadcast it ends, as a site does: "PREPARING" on the comment
// connections of both versions that joined that room, so that an app still there learns it is
// off the air, whether the site ended it for silence or a close reached it (the room's own app's,
// a second one's, one that came late). A close that finds the room off the air tells nothing
// more, and a connection in another room hears nothing of it.
TEST_F(RoomLivenessTest, ARoomTheSiteEndsIsToldOnItsOwnCommentConnections) {
  std::string error;
  ASSERT_TRUE(sim_.startCommentServers(0, 0, &error)) << error;
  const std::vector<sitesim::CommentServer*> servers = {&sim_.commentV1(), &sim_.commentV2()};
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"silence",
       [&] {
         clock_.advance(RoomLiveness::kSilentSeconds);
         EXPECT_EQ(RoomLiveness::endSilentRooms(*state_),
                   std::vector<int64_t>{SiteState::kDemoRoomId});
       }},
      {"a close", [&] { EXPECT_TRUE(close()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(goLive());
    auto firstVersion = joined(sim_.commentV1(), true, SiteState::kDemoRoomId);
    auto secondVersion = joined(sim_.commentV2(), false, SiteState::kDemoRoomId);
    auto elsewhere = joined(sim_.commentV2(), false, SiteState::kNoPhoneRoomId);
    c.end();
    EXPECT_FALSE(live());
    EXPECT_TRUE(close()) << "a second close";
    for (auto* client : {firstVersion.get(), secondVersion.get()}) {
      const std::string toRoom = heard(*client, servers);
      EXPECT_EQ(timesTold(toRoom), 1u) << toRoom;
      EXPECT_LT(toRoom.find(R"({"cmd":"PREPARING","msg":"直播间已关闭"})"), toRoom.find("WELCOME"))
          << toRoom;
    }
    EXPECT_EQ(timesTold(heard(*elsewhere, servers)), 0u);
  }
}

// A connection that joins a room the site took off the air since it last went live is told so at
// once, so that a close landing before the room's own connection joins is not lost; one that
// joins a room on the air, a room live again since, or a room never live hears nothing of it.
TEST_F(RoomLivenessTest, AConnectionJoiningARoomTheSiteTookOffTheAirIsToldAtOnce) {
  std::string error;
  ASSERT_TRUE(sim_.startCommentServers(0, 0, &error)) << error;
  const std::vector<sitesim::CommentServer*> servers = {&sim_.commentV1(), &sim_.commentV2()};
  struct Case {
    const char* name;
    std::function<void()> before;
    bool told;
  };
  const Case cases[] = {
      {"never live", [] {}, false},
      {"on the air", [&] { EXPECT_TRUE(goLive()); }, false},
      {"closed",
       [&] {
         EXPECT_TRUE(goLive());
         EXPECT_TRUE(close());
       },
       true},
      {"ended for silence",
       [&] {
         EXPECT_TRUE(goLive());
         clock_.advance(RoomLiveness::kSilentSeconds);
         EXPECT_FALSE(RoomLiveness::endSilentRooms(*state_).empty());
       },
       true},
      {"closed, then live again",
       [&] {
         EXPECT_TRUE(goLive());
         EXPECT_TRUE(close());
         EXPECT_TRUE(goLive());
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // A room as the site made it.
      std::lock_guard lock(state_->mutex());
      state_->rooms[SiteState::kDemoRoomId] = SiteState::newRoom(SiteState::kDemoRoomId);
    }
    c.before();
    for (const bool firstVersion : {true, false}) {
      SCOPED_TRACE(firstVersion ? "first version" : "second version");
      auto client = joined(firstVersion ? static_cast<sitesim::CommentServer&>(sim_.commentV1())
                                        : static_cast<sitesim::CommentServer&>(sim_.commentV2()),
                           firstVersion, SiteState::kDemoRoomId);
      EXPECT_EQ(timesTold(heard(*client, servers)), c.told ? 1u : 0u);
    }
  }
}

}  // namespace
