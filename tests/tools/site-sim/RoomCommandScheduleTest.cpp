// The server commands that end a broadcast: sent once per broadcast at their time after the
// room went live, or at once on a key press, to a comment client that has joined.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RawClient.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/RoomCommandSchedule.h"
#include "tests/support/SlowBuild.h"

namespace {

using sitesim::CommentServerV2;
using sitesim::RoomCommandSchedule;
using sitesimtest::RawClient;

class RoomCommandScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    client_ = std::make_unique<RawClient>(server_.port());
    client_->write(CommentServerV2::packet(7, R"({"roomid":5201,"uid":0})"));
    ASSERT_TRUE(testsupport::waitFor([&] { return server_.greetingCount() == 1; }, 5));
    EXPECT_EQ(nextPacket().first, 8);  // the handshake's answer
  }

  // The operation and body of the next packet the client receives.
  std::pair<uint32_t, std::string> nextPacket() {
    auto readBE32 = [](const std::string& bytes, size_t at) {
      return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
             uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    std::error_code ec;
    while (buffer_.size() < 16 || buffer_.size() < readBE32(buffer_, 0)) {
      buffer_ += client_->readSome(ec);
      if (ec)
        return {0, ""};
    }
    const uint32_t length = readBE32(buffer_, 0);
    std::pair<uint32_t, std::string> packet{readBE32(buffer_, 8), buffer_.substr(16, length - 16)};
    buffer_.erase(0, length);
    return packet;
  }

  base::ScopedManualClock clock_;
  CommentServerV2 server_;
  std::unique_ptr<RawClient> client_;
  std::string buffer_;
};

TEST_F(RoomCommandScheduleTest, AScheduledCommandReachesTheClientAtItsTimeAfterGoingLive) {
  auto cutOff = RoomCommandSchedule::parse("CUT_OFF:内容违规@30", nullptr);
  ASSERT_TRUE(cutOff);
  RoomCommandSchedule schedule({&server_}, {*cutOff});

  // Time before the room goes live does not count.
  EXPECT_TRUE(schedule.tick(false).empty());
  clock_.advance(100);
  EXPECT_TRUE(schedule.tick(true).empty());
  clock_.advance(29.9);
  EXPECT_TRUE(schedule.tick(true).empty());
  clock_.advance(0.1);
  auto sent = schedule.tick(true);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, RoomCommandSchedule::Kind::CutOff);

  auto [operation, body] = nextPacket();
  EXPECT_EQ(operation, 5u);
  auto message = nlohmann::json::parse(body, nullptr, false);
  EXPECT_EQ(message.value("cmd", ""), "CUT_OFF");
  EXPECT_EQ(message.value("msg", ""), "内容违规");
}

TEST_F(RoomCommandScheduleTest, EachCommandGoesOncePerBroadcast) {
  auto lock = RoomCommandSchedule::parse("ROOM_LOCK@5", nullptr);
  auto preparing = RoomCommandSchedule::parse("PREPARING@0", nullptr);
  ASSERT_TRUE(lock && preparing);
  RoomCommandSchedule schedule({&server_}, {*lock, *preparing});

  ASSERT_EQ(schedule.tick(true).size(), 1u);  // PREPARING at once
  clock_.advance(5);
  ASSERT_EQ(schedule.tick(true).size(), 1u);  // then ROOM_LOCK
  clock_.advance(60);
  EXPECT_TRUE(schedule.tick(true).empty());

  // The anchor goes live again: a new broadcast, a new round of commands.
  EXPECT_TRUE(schedule.tick(false).empty());
  clock_.advance(1);
  ASSERT_EQ(schedule.tick(true).size(), 1u);
  clock_.advance(4.5);
  EXPECT_TRUE(schedule.tick(true).empty());
  clock_.advance(0.5);
  EXPECT_EQ(schedule.tick(true).size(), 1u);

  std::vector<std::string> received;
  for (int i = 0; i < 4; ++i)
    received.push_back(nlohmann::json::parse(nextPacket().second).value("cmd", ""));
  EXPECT_EQ(received,
            (std::vector<std::string>{"PREPARING", "ROOM_LOCK", "PREPARING", "ROOM_LOCK"}));
}

TEST_F(RoomCommandScheduleTest, AKeyPressSendsAtOnceWithTheGivenReason) {
  auto cutOff = RoomCommandSchedule::parse("CUT_OFF:画面违规", nullptr);
  ASSERT_TRUE(cutOff);
  RoomCommandSchedule schedule({&server_}, {*cutOff});
  // A command without a time waits for its key.
  EXPECT_TRUE(schedule.tick(true).empty());
  clock_.advance(3600);
  EXPECT_TRUE(schedule.tick(true).empty());

  auto kind = RoomCommandSchedule::kindForKey('C');
  ASSERT_TRUE(kind);
  EXPECT_EQ(schedule.sendNow(*kind).message, "画面违规");
  auto message = nlohmann::json::parse(nextPacket().second);
  EXPECT_EQ(message.value("cmd", ""), "CUT_OFF");
  EXPECT_EQ(message.value("msg", ""), "画面违规");

  // A kind not given on the command line goes with the site's own words.
  schedule.sendNow(RoomCommandSchedule::Kind::RoomLock);
  message = nlohmann::json::parse(nextPacket().second);
  EXPECT_EQ(message.value("cmd", ""), "ROOM_LOCK");
  EXPECT_FALSE(message.value("msg", "").empty());

  EXPECT_EQ(RoomCommandSchedule::kindForKey('p'), RoomCommandSchedule::Kind::Preparing);
  EXPECT_EQ(RoomCommandSchedule::kindForKey('l'), RoomCommandSchedule::Kind::RoomLock);
  EXPECT_FALSE(RoomCommandSchedule::kindForKey('x'));
}

}  // namespace
