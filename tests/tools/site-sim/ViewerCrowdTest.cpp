// The site's viewer crowd as a room meets it: the room's shield words hide its comments from the
// moment they are added, and the room's figures are what the crowd did in that broadcast.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "RawClient.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/RoomLiveness.h"
#include "site-sim/SiteState.h"
#include "site-sim/ViewerCrowd.h"
#include "tests/support/SlowBuild.h"

namespace {

using sitesim::SiteState;
using sitesim::ViewerCrowd;

// The demo room live, its crowd on a second-version comment server, and one comment connection
// joined to the room.
class ViewerCrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    client_ = std::make_unique<sitesimtest::RawClient>(server_.port());
    client_->write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100001})"));
    ASSERT_TRUE(testsupport::waitFor([&] { return server_.greetingCount() == 1; }, 10));
    packets(1);  // the greeting's answer
  }
  void setLive(bool live) {
    std::lock_guard lock(state_->mutex());
    state_->rooms[SiteState::kDemoRoomId].live = live;
  }
  SiteState::Room room() {
    std::lock_guard lock(state_->mutex());
    return state_->rooms[SiteState::kDemoRoomId];
  }
  // The next `count` packets a connection receives, as operation and body; `buffer` keeps what
  // arrived beyond them.
  static std::vector<std::pair<uint32_t, std::string>> rawPackets(sitesimtest::RawClient& client,
                                                                  std::string& buffer,
                                                                  size_t count) {
    std::vector<std::pair<uint32_t, std::string>> out;
    std::error_code ec;
    while (out.size() < count && !ec) {
      while (buffer.size() >= 16 && out.size() < count) {
        const uint32_t length = bigEndian(buffer, 0);
        if (length < 16 || buffer.size() < length)
          break;
        out.emplace_back(bigEndian(buffer, 8), buffer.substr(16, length - 16));
        buffer.erase(0, length);
      }
      if (out.size() < count)
        buffer += client.readSome(ec);
    }
    EXPECT_FALSE(ec) << ec.message();
    return out;
  }
  std::vector<std::pair<uint32_t, std::string>> rawPackets(size_t count) {
    return rawPackets(*client_, buffer_, count);
  }
  // The next `count` packets the connection receives: commands as JSON, others as null.
  std::vector<nlohmann::json> packets(size_t count) {
    std::vector<nlohmann::json> out;
    for (const auto& [operation, body] : rawPackets(count)) {
      const auto json = nlohmann::json::parse(body, nullptr, false);
      out.push_back(json.is_object() ? json : nlohmann::json());
    }
    return out;
  }
  static uint32_t bigEndian(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  }
  // How often each comment text came in the next `count` packets.
  std::map<std::string, int> commentTexts(size_t count) {
    std::map<std::string, int> texts;
    for (const auto& packet : packets(count))
      if (packet.is_object() && packet.value("cmd", "") == "DANMU_MSG")
        ++texts[packet["info"][1].get<std::string>()];
    return texts;
  }

  sitesim::CommentServerV2 server_;
  std::shared_ptr<SiteState> state_ = std::make_shared<SiteState>();
  ViewerCrowd crowd_{{&server_}, state_};
  std::unique_ptr<sitesimtest::RawClient> client_;
  std::string buffer_;
};

TEST_F(ViewerCrowdTest, AShieldWordHidesTheCommentsHoldingItFromTheMomentItIsAdded) {
  setLive(true);
  const size_t round = ViewerCrowd::roundLength();
  ASSERT_EQ(crowd_.sendNext(round), round);
  const auto before = commentTexts(round);
  EXPECT_EQ(before.count("666"), 1u);
  {
    std::lock_guard lock(state_->mutex());
    state_->shieldKeywords[SiteState::kDemoRoomId] = {"广告", "666"};
  }
  ASSERT_EQ(crowd_.sendNext(round), round - 1) << "one comment of the round holds the word";
  const auto after = commentTexts(round - 1);
  EXPECT_EQ(after.count("666"), 0u);
  EXPECT_EQ(after.size(), before.size() - 1) << "every other comment still comes";
}

TEST_F(ViewerCrowdTest, TheRoomsFiguresAreWhatTheCrowdDidInTheBroadcast) {
  const SiteState::Room start = room();
  EXPECT_EQ(crowd_.sendNext(5), 0u) << "no room is live: nobody is watching";
  EXPECT_EQ(room().points, start.points);

  setLive(true);
  const size_t round = ViewerCrowd::roundLength();
  ASSERT_EQ(crowd_.sendNext(round), round);
  // "辣条" ×9 and ×10 at 100 points, three "新星灯" at 200, two "信号塔" at 300.
  const int64_t roundPoints = 1900 + 600 + 600;
  EXPECT_EQ(std::stoll(room().points), std::stoll(start.points) + roundPoints);
  EXPECT_EQ(room().fans, start.fans + 1) << "a viewer followed";
  EXPECT_EQ(room().online, 171);
  ASSERT_EQ(crowd_.sendNext(round), round);
  EXPECT_EQ(std::stoll(room().points), std::stoll(start.points) + 2 * roundPoints);
  EXPECT_EQ(room().fans, start.fans + 2);
  EXPECT_GT(room().online, 171) << "the audience grows as the broadcast goes on";

  // The next broadcast starts with the audience of a new one.
  setLive(false);
  EXPECT_EQ(crowd_.sendNext(1), 0u);
  setLive(true);
  ASSERT_EQ(crowd_.sendNext(1), 1u);
  EXPECT_EQ(room().online, 128);
}

// The site tells the room's audience as the count its crowd told the room last, never a count
// of its own between the crowd's: in answer to a heartbeat, and to a connection that joins.
TEST_F(ViewerCrowdTest, AHeartbeatOrANewcomerIsToldTheAudienceTheRoomWasToldLast) {
  sitesim::CommentServerV1 firstVersion;
  ASSERT_TRUE(firstVersion.start());
  server_.useSampleScript();
  firstVersion.useSampleScript();
  ViewerCrowd crowd{{&server_, &firstVersion}, state_};
  setLive(true);
  const size_t round = ViewerCrowd::roundLength();
  ASSERT_EQ(crowd.sendNext(round), round);
  packets(round);
  ASSERT_EQ(room().online, 171);

  client_->write(sitesim::CommentServerV2::packet(2, ""));
  const auto answer = rawPackets(1).at(0);
  EXPECT_EQ(answer.first, 3u);
  ASSERT_EQ(answer.second.size(), 4u);
  EXPECT_EQ(bigEndian(answer.second, 0), 171u);

  sitesimtest::RawClient newcomer(server_.port());
  newcomer.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100002})"));
  std::string received;
  const auto joined = rawPackets(newcomer, received, 2);
  EXPECT_EQ(joined.at(0).first, 8u) << "the handshake's answer";
  EXPECT_EQ(joined.at(1).first, 3u);
  ASSERT_EQ(joined.at(1).second.size(), 4u);
  EXPECT_EQ(bigEndian(joined.at(1).second, 0), 171u);

  // A first-version connection joining now is greeted with the same audience.
  sitesimtest::RawClient joining(firstVersion.port());
  joining.write(std::string("\x01\x01\x00\x0c", 4) + std::string("\x00\x00\x14\x51", 4) +
                std::string("\x00\x01\x86\xa1", 4));
  std::string greeting;
  std::error_code ec;
  while (greeting.size() < 12 && !ec)
    greeting += joining.readSome(ec);
  ASSERT_GE(greeting.size(), 12u) << ec.message();
  for (size_t at : {0, 6}) {  // the greeting's answer, then the script's count
    EXPECT_EQ(greeting.substr(at, 2), std::string("\x00\x01", 2)) << at;
    EXPECT_EQ(bigEndian(greeting, at + 2), 171u) << at;
  }
}

// Each broadcast's audience is its own: a connection of the next broadcast (the app's new
// room) is never told a count of the one before, whether the crowd saw the room off the air
// between the two or the next one followed at once; so the peak it sees is its own broadcast's.
TEST_F(ViewerCrowdTest, EachBroadcastsAudienceIsItsOwnEvenRightAfterALargerOne) {
  for (const bool crowdSawTheEnd : {true, false}) {
    sitesim::CommentServerV2 server;
    ASSERT_TRUE(server.start());
    server.useSampleScript();
    ViewerCrowd crowd{{&server}, state_};
    auto goLive = [&] {
      std::lock_guard lock(state_->mutex());
      state_->rooms[SiteState::kDemoRoomId].live = true;
      ++state_->rooms[SiteState::kDemoRoomId].broadcasts;
    };
    // A long first broadcast: its audience grows round after round.
    goLive();
    const size_t round = ViewerCrowd::roundLength();
    ASSERT_EQ(crowd.sendNext(5 * round), 5 * round);
    const int64_t firstPeak = room().online;
    ASSERT_GT(firstPeak, 171);

    setLive(false);
    if (crowdSawTheEnd) {
      EXPECT_EQ(crowd.sendNext(1), 0u);
    }
    goLive();
    if (!crowdSawTheEnd) {
      ASSERT_EQ(crowd.sendNext(1), 1u);  // the new broadcast's first count
    }

    // The new room joins, beats its heart, and watches half a round: every count it is told.
    sitesimtest::RawClient joined(server.port());
    joined.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100001})"));
    joined.write(sitesim::CommentServerV2::packet(2, ""));
    std::string received;
    // The answer, the script's count, comment, gift and welcome, the heartbeat's answer.
    auto packets = rawPackets(joined, received, 6);
    const size_t sent = crowd.sendNext(round / 2);
    for (auto& packet : rawPackets(joined, received, sent))
      packets.push_back(std::move(packet));
    int64_t peak = 0;
    size_t counts = 0;
    for (const auto& [operation, body] : packets) {
      if (operation == 3 && body.size() == 4) {
        peak = std::max<int64_t>(peak, bigEndian(body, 0));
        ++counts;
      }
    }
    EXPECT_GE(counts, 2u) << crowdSawTheEnd;
    EXPECT_LT(peak, firstPeak) << crowdSawTheEnd;
    EXPECT_LE(peak, 156) << crowdSawTheEnd << ": the counts of a new broadcast's first rounds";
  }
}

// The audience of the broadcast before is gone from the moment the site answers the next
// go-live request, before the crowd's next event: the new room joining at once is told nobody.
TEST_F(ViewerCrowdTest, ARoomJoiningRightAfterGoingLiveAgainIsToldNoAudienceOfTheBroadcastBefore) {
  setLive(true);
  const size_t round = ViewerCrowd::roundLength();
  ASSERT_EQ(crowd_.sendNext(5 * round), 5 * round);
  ASSERT_GT(room().online, 171);
  {
    // The go-live request of the app restarted on the air, as the live site answers it.
    std::lock_guard lock(state_->mutex());
    SiteState::Room& demo = state_->rooms[SiteState::kDemoRoomId];
    ++demo.broadcasts;
    sitesim::RoomLiveness::wentLive(*state_, demo);
  }
  client_->write(sitesim::CommentServerV2::packet(2, ""));
  const auto answer = rawPackets(5 * round + 1).back();
  EXPECT_EQ(answer.first, 3u) << "the heartbeat's answer";
  ASSERT_EQ(answer.second.size(), 4u);
  EXPECT_EQ(bigEndian(answer.second, 0), 0u);
}

// A room an earlier run left live has lost its audience to the new broadcast of another room:
// the crowd starts afresh there, and credits the new broadcast, not the room left behind.
TEST_F(ViewerCrowdTest, TheNewBroadcastGetsTheAudienceOfARoomLeftLive) {
  setLive(true);  // as the state file of the earlier run keeps it
  const size_t round = ViewerCrowd::roundLength();
  ASSERT_EQ(crowd_.sendNext(5 * round), 5 * round);
  const SiteState::Room left = room();
  ASSERT_GT(left.online, 171);

  int64_t other = 0;
  {
    std::lock_guard lock(state_->mutex());
    SiteState::Account account;
    account.username = "13900001234";
    account.telephone = "13900001234";
    SiteState::Room& fresh = state_->roomOf(state_->addAccount(account));
    other = fresh.roomId;
    fresh.live = true;
    ++fresh.broadcasts;
    sitesim::RoomLiveness::wentLive(*state_, fresh);
  }
  ASSERT_EQ(crowd_.sendNext(round), round);
  std::lock_guard lock(state_->mutex());
  EXPECT_EQ(state_->rooms[other].online, 171) << "a first round's audience";
  EXPECT_GT(std::stoll(state_->rooms[other].points), 0);
  EXPECT_EQ(state_->rooms[SiteState::kDemoRoomId].online, left.online);
  EXPECT_EQ(state_->rooms[SiteState::kDemoRoomId].points, left.points);
}

// A handshake whose room or user is not a number greets no room: it is answered, and the
// server goes on serving.
TEST_F(ViewerCrowdTest, AHandshakeOfAnotherShapeIsAnsweredAndTheServerGoesOn) {
  for (const char* body : {R"({"roomid":"5201","uid":100001})", R"({"roomid":5201,"uid":[1]})",
                           R"({"roomid":null,"uid":{}})"}) {
    sitesimtest::RawClient joining(server_.port());
    joining.write(sitesim::CommentServerV2::packet(7, body));
    std::string received;
    EXPECT_EQ(rawPackets(joining, received, 1).at(0).first, 8u) << body;
  }
  client_->write(sitesim::CommentServerV2::packet(2, ""));
  EXPECT_EQ(rawPackets(1).at(0).first, 3u) << "the joined connection is still served";
}

}  // namespace
