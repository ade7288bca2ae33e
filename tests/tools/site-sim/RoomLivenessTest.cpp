// The site ends a live room whose app and stream have gone: no online heartbeat and no report of
// its stream from the ingest for 90 s. A room an earlier run left live gets the same time from
// the program's start. Its anchor's heartbeats or the ingest's reports keep a room on the air,
// however long; once they stop, the room ends 90 s after the last.
#include <gtest/gtest.h>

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
    state_ = sitesim::ServiceSites::install(sim_.http());
    sitesim::IngestReports::install(sim_.http(), state_);
    std::lock_guard lock(state_->mutex());
    accessKey_ = state_->openSession(SiteState::kDemoMid, sitesim::SiteCommon::now());
  }

  bool goLive() {
    return signedRequest(sim_.httpPort(), "GET", "/live/assistant/live_status_mng", accessKey_,
                         {{"roomId", std::to_string(SiteState::kDemoRoomId)}, {"status", "1"}})
               .find(R"("code":0)") != std::string::npos;
  }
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

// The site tells a room whose broadcast it ends, as a site does: "PREPARING" on the comment
// connections that joined that room, so that an app still there learns it is off the air. A
// connection in another room hears nothing of it.
TEST_F(RoomLivenessTest, ARoomTheSiteEndsIsToldOnItsOwnCommentConnections) {
  std::string error;
  ASSERT_TRUE(sim_.startCommentServers(0, 0, &error)) << error;
  auto& server = sim_.commentV2();
  sitesimtest::RawClient inRoom(server.port());
  inRoom.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":1})"));
  sitesimtest::RawClient elsewhere(server.port());
  elsewhere.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5202,"uid":2})"));
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return server.greetingCount() == 2; }, 10));
  ASSERT_TRUE(goLive());
  clock_.advance(RoomLiveness::kSilentSeconds);
  const std::vector<sitesim::CommentServer*> servers = {&sim_.commentV1(), &server};
  EXPECT_EQ(RoomLiveness::endSilentRooms(*state_, servers),
            std::vector<int64_t>{SiteState::kDemoRoomId});
  // Then something for everyone, so that a read of the other room ends.
  server.sendToAll(server.commandPacket(R"({"cmd":"WELCOME","msg":"last"})"));
  const auto heard = [](sitesimtest::RawClient& client) {
    std::string received;
    std::error_code ec;
    while (received.find("WELCOME") == std::string::npos && !ec)
      received += client.readSome(ec);
    return received;
  };
  const std::string toRoom = heard(inRoom);
  EXPECT_NE(toRoom.find(R"({"cmd":"PREPARING","msg":"直播间已关闭"})"), std::string::npos)
      << toRoom;
  EXPECT_LT(toRoom.find("PREPARING"), toRoom.find("WELCOME"));
  EXPECT_EQ(heard(elsewhere).find("PREPARING"), std::string::npos);
}

}  // namespace
