// What the site-sim program says about broadcasts: a line for each one that starts, with its
// room and the whole address to watch it at, and a line for each that ends, whatever other
// room is live meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site-sim/BroadcastWatch.h"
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
  }
  void close(int64_t room) {
    std::lock_guard lock(state_.mutex());
    state_.rooms[room].live = false;
  }
  std::string key(int64_t room) {
    std::lock_guard lock(state_.mutex());
    return state_.rooms[room].streamKey;
  }
  std::string started(int64_t room) {
    return "site-sim room " + std::to_string(room) + " is live; watch the stream with: ffplay " +
           kIngest + "/" + key(room);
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
  EXPECT_EQ(started(kDemo), "site-sim room 5201 is live; watch the stream with: ffplay " + kIngest +
                                "/demo-stream-key");
  EXPECT_EQ(watch_.poll(state_), Lines{});
  EXPECT_TRUE(watch_.anyLive());

  // A second room goes live while the first is still on the air (left live by a killed run):
  // its own line, with its own key.
  goLive(other_);
  EXPECT_EQ(watch_.poll(state_), Lines{started(other_)});
  EXPECT_FALSE(key(other_).empty());
  EXPECT_NE(key(other_), key(kDemo));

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

// A room kept live in the state file of an earlier run is told at the first look.
TEST_F(BroadcastWatchTest, ARoomLiveAtStartIsToldAtOnce) {
  {
    std::lock_guard lock(state_.mutex());
    state_.rooms[kDemo].live = true;
  }
  EXPECT_EQ(watch_.poll(state_), Lines{started(kDemo)});
  goLive(other_);
  EXPECT_EQ(watch_.poll(state_), Lines{started(other_)});
}

// The watch line keeps the key, which a player of one's own local ingest needs, and nothing
// else secret of the push address: its user part and any token are hidden.
TEST_F(BroadcastWatchTest, TheWatchLineHidesTheIngestsCredentialsAndTokens) {
  {
    std::lock_guard lock(state_.mutex());
    state_.rtmpIngest = "rtmp://anchor:pa55word@127.0.0.1:19350/live";
  }
  goLive(kDemo);
  EXPECT_EQ(watch_.poll(state_), Lines{"site-sim room 5201 is live; watch the stream with: ffplay "
                                       "rtmp://****@127.0.0.1:19350/live/demo-stream-key"});
}

}  // namespace
