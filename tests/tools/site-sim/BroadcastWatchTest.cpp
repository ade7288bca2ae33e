// What the site-sim program says about broadcasts: a line for each one that starts and each that
// ends, whatever other room is live meanwhile; the whole address to watch the stream at only
// while the ingest reports the stream there; and its own line for a room an earlier run left
// live.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site-sim/BroadcastWatch.h"
#include "site-sim/RoomLiveness.h"
#include "site-sim/SiteState.h"

namespace {

using sitesim::BroadcastWatch;
using sitesim::SiteState;
using Lines = std::vector<std::string>;

constexpr int64_t kDemo = SiteState::kDemoRoomId;
const std::string kIngest = "rtmp://127.0.0.1:19350/live";

class BroadcastWatchTest : public ::testing::Test {
 protected:
  BroadcastWatchTest() {
    std::lock_guard lock(state_.mutex());
    state_.rtmpIngest = kIngest;
    SiteState::Account account;
    account.username = "13900001234";
    account.telephone = "13900001234";
    other_ = state_.roomOf(state_.addAccount(account)).roomId;
  }
  // The room's go-live request as the live site answers it, or its close.
  void goLive(int64_t room) {
    std::lock_guard lock(state_.mutex());
    state_.rooms[room].live = true;
    ++state_.rooms[room].broadcasts;
    sitesim::RoomLiveness::wentLive(state_, state_.rooms[room]);
  }
  void close(int64_t room) {
    std::lock_guard lock(state_.mutex());
    state_.rooms[room].live = false;
  }
  // The ingest's report of the room's stream.
  void stream(int64_t room, bool there) {
    std::lock_guard lock(state_.mutex());
    sitesim::RoomLiveness::streamReport(state_.rooms[room], there);
  }
  std::string key(int64_t room) {
    std::lock_guard lock(state_.mutex());
    return state_.rooms[room].streamKey;
  }
  static std::string started(int64_t room) {
    return "site-sim room " + std::to_string(room) + " is live";
  }
  std::string watch(int64_t room) {
    return "site-sim room " + std::to_string(room) +
           "'s stream is at the ingest; watch it with: ffplay " + kIngest + "/" + key(room);
  }
  static std::string gone(int64_t room) {
    return "site-sim room " + std::to_string(room) + "'s stream has left the ingest";
  }
  static std::string ended(int64_t room) {
    return "site-sim room " + std::to_string(room) + " is off the air";
  }

  SiteState state_;
  int64_t other_ = 0;
  BroadcastWatch watch_;
};

TEST_F(BroadcastWatchTest, EachBroadcastThatStartsOrEndsGetsItsLine) {
  EXPECT_EQ(watch_.poll(state_), Lines{});
  goLive(kDemo);
  EXPECT_EQ(watch_.poll(state_), Lines{started(kDemo)});
  EXPECT_EQ(watch_.poll(state_), Lines{});
  EXPECT_TRUE(watch_.anyLive());

  // A second room goes live while the first is still on the air: its own line.
  goLive(other_);
  EXPECT_EQ(watch_.poll(state_), Lines{started(other_)});

  close(kDemo);
  EXPECT_EQ(watch_.poll(state_), Lines{ended(kDemo)});
  // A room that goes live again while still live (the app restarted on the air) is a new
  // broadcast.
  goLive(other_);
  EXPECT_EQ(watch_.poll(state_), (Lines{ended(other_), started(other_)}));
  close(other_);
  EXPECT_EQ(watch_.poll(state_), Lines{ended(other_)});
  EXPECT_FALSE(watch_.anyLive());
  goLive(kDemo);
  EXPECT_EQ(watch_.poll(state_), Lines{started(kDemo)});
}

// The go-live request alone is no stream: where to watch is said when the ingest has the
// stream, each room with its own key, and said again when a stream that left comes back.
TEST_F(BroadcastWatchTest, WhereToWatchIsSaidOnlyWhileTheIngestHasTheStream) {
  goLive(kDemo);
  EXPECT_EQ(watch_.poll(state_), Lines{started(kDemo)});
  stream(kDemo, true);
  EXPECT_EQ(watch_.poll(state_), Lines{watch(kDemo)});
  EXPECT_EQ(watch(kDemo), "site-sim room 5201's stream is at the ingest; watch it with: ffplay " +
                              kIngest + "/demo-stream-key");
  EXPECT_EQ(watch_.poll(state_), Lines{});
  stream(kDemo, false);
  EXPECT_EQ(watch_.poll(state_), Lines{gone(kDemo)});
  stream(kDemo, true);
  EXPECT_EQ(watch_.poll(state_), Lines{watch(kDemo)});

  // Started and received between two looks: both lines, in that order, after the other's end.
  close(kDemo);
  goLive(other_);
  stream(other_, true);
  EXPECT_EQ(watch_.poll(state_), (Lines{ended(kDemo), started(other_), watch(other_)}));
  EXPECT_NE(key(other_), key(kDemo));
  // A new broadcast whose stream is at the ingest already (the app restarted on the air).
  goLive(other_);
  EXPECT_EQ(watch_.poll(state_), (Lines{ended(other_), started(other_), watch(other_)}));
  // A stream for a room that is not live says nothing.
  close(other_);
  stream(kDemo, true);
  EXPECT_EQ(watch_.poll(state_), Lines{ended(other_)});
}

// A room kept live in the state file of an earlier run is told at the first look, as what it
// is: no broadcast of this run, ended unless its app or stream shows itself.
TEST_F(BroadcastWatchTest, ARoomLiveAtStartIsToldAtOnceAsLeftLive) {
  {
    std::lock_guard lock(state_.mutex());
    state_.rooms[kDemo].live = true;
  }
  EXPECT_EQ(watch_.poll(state_),
            Lines{"site-sim room 5201 was left live by the last run; it goes off the air unless "
                  "its app or its stream shows itself within 90 s"});
  goLive(other_);
  EXPECT_EQ(watch_.poll(state_), Lines{started(other_)});
  close(kDemo);
  EXPECT_EQ(watch_.poll(state_), Lines{ended(kDemo)});
}

// The watch line keeps the key, which a player of one's own local ingest needs, and nothing
// else secret of the push address: its user part and any token are hidden.
TEST_F(BroadcastWatchTest, TheWatchLineHidesTheIngestsCredentialsAndTokens) {
  {
    std::lock_guard lock(state_.mutex());
    state_.rtmpIngest = "rtmp://anchor:pa55word@127.0.0.1:19350/live";
  }
  goLive(kDemo);
  stream(kDemo, true);
  EXPECT_EQ(watch_.poll(state_),
            (Lines{started(kDemo),
                   "site-sim room 5201's stream is at the ingest; watch it with: "
                   "ffplay rtmp://****@127.0.0.1:19350/live/demo-stream-key"}));
}

}  // namespace
