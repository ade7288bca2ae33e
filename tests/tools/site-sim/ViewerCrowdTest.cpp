// The site's viewer crowd as a room meets it: the room's shield words hide its comments from the
// moment they are added, and the room's figures are what the crowd did in that broadcast.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

#include "RawClient.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/SiteState.h"
#include "site-sim/ViewerCrowd.h"

namespace {

using sitesim::SiteState;
using sitesim::ViewerCrowd;

constexpr int64_t kRoom = SiteState::kDemoRoomId;

// The demo room live, its crowd on a second-version comment server, and one comment connection
// joined to the room.
class ViewerCrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    client_ = std::make_unique<sitesimtest::RawClient>(server_.port());
    client_->write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100001})"));
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return server_.greetingCount() == 1; }, 10));
    packets(1);  // the greeting's answer
  }
  void setLive(bool live) {
    std::lock_guard lock(state_->mutex());
    state_->rooms[kRoom].live = live;
  }
  SiteState::Room room() {
    std::lock_guard lock(state_->mutex());
    return state_->rooms[kRoom];
  }
  // The next `count` packets the connection receives: commands as JSON, others as null.
  std::vector<nlohmann::json> packets(size_t count) {
    std::vector<nlohmann::json> out;
    std::error_code ec;
    while (out.size() < count && !ec) {
      while (buffer_.size() >= 16 && out.size() < count) {
        const uint32_t length = uint32_t(uint8_t(buffer_[0])) << 24 |
                                uint32_t(uint8_t(buffer_[1])) << 16 |
                                uint32_t(uint8_t(buffer_[2])) << 8 | uint32_t(uint8_t(buffer_[3]));
        if (length < 16 || buffer_.size() < length)
          break;
        const auto body = nlohmann::json::parse(buffer_.substr(16, length - 16), nullptr, false);
        out.push_back(body.is_object() ? body : nlohmann::json());
        buffer_.erase(0, length);
      }
      if (out.size() < count)
        buffer_ += client_->readSome(ec);
    }
    EXPECT_FALSE(ec) << ec.message();
    return out;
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
    state_->shieldKeywords[kRoom] = {"广告", "666"};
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
  // "辣条" ×9 and ×10 at 100 points, three "小电视" at 200, two "氪金钥匙" at 300.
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

}  // namespace
