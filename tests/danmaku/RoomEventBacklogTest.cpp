// The backlog between a comment connection and the main thread: what a burst merges and drops,
// that no gift send goes uncounted, the per-turn bound of a take, and the bound on what the
// waiting events hold.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "danmaku/ZunoRoomEventBacklog.h"
#include "platform/base/Value.h"

namespace {

ZunoGiftMessage gift(const std::string& sender, const std::string& giftId, int64_t num) {
  return ZunoGiftMessage{
      base::Value::dictionary(
          {{"cmd", "SEND_GIFT"},
           {"data", base::Value::dictionary(
                        {{"uname", sender}, {"giftId", giftId}, {"num", base::Value(num)}})}}),
      1};
}

ZunoCommentMessage comment(const std::string& text) {
  return ZunoCommentMessage{base::Value::dictionary({{"cmd", "DANMU_MSG"}, {"text", text}})};
}

ZunoPlayingEnd end(const std::string& msg) {
  return ZunoPlayingEnd{{base::Value::dictionary({{"cmd", "END"}, {"msg", msg}})}};
}

// "sender/giftId x num (sends)" for a gift, "count N", "comment T", "end M" for the others.
std::string describe(const ZunoRoomEvent& event) {
  if (auto* g = std::get_if<ZunoGiftMessage>(&event)) {
    const base::Value& data = g->message["data"];
    return data["uname"].stringValue() + "/" + data["giftId"].stringValue() + " x" +
           data["num"].stringValue() + " (" + std::to_string(g->sends) + ")";
  }
  if (auto* c = std::get_if<ZunoViewerCount>(&event))
    return "count " + std::to_string(c->count);
  if (auto* m = std::get_if<ZunoCommentMessage>(&event))
    return "comment " + m->message["text"].stringValue();
  if (auto* e = std::get_if<ZunoPlayingEnd>(&event))
    return "end " + e->msg();
  return "other";
}

std::vector<std::string> drain(ZunoRoomEventBacklog& backlog) {
  std::vector<std::string> out;
  for (;;) {
    auto batch = backlog.take();
    for (const auto& event : batch.events)
      out.push_back(describe(event));
    if (!batch.more)
      return out;
  }
}

struct OverflowCase {
  const char* name;
  size_t capacity;
  std::vector<ZunoRoomEvent> pushed;
  std::vector<std::string> kept;
};

TEST(RoomEventBacklogTest, ABurstBeyondTheCapacityMergesAndDropsAsTheRulesSay) {
  const std::vector<OverflowCase> cases = {
      {"within the capacity nothing changes, not even a repeated gift",
       4,
       {gift("a", "1", 1), gift("a", "1", 1), ZunoViewerCount{5}, ZunoViewerCount{6}},
       {"a/1 x1 (1)", "a/1 x1 (1)", "count 5", "count 6"}},
      {"only the newest viewer count stays",
       3,
       {ZunoViewerCount{1}, comment("x"), ZunoViewerCount{2}, ZunoViewerCount{3}},
       {"comment x", "count 3"}},
      {"one sender's sends of one gift become one at the newest's place with the summed count",
       3,
       {gift("a", "1", 10), gift("b", "1", 1), gift("a", "1", 5), gift("a", "2", 1),
        gift("a", "1", 1)},
       {"b/1 x1 (1)", "a/2 x1 (1)", "a/1 x16 (3)"}},
      {"distinct gifts: the oldest give way and the newest carries their sends",
       2,
       {gift("a", "1", 1), gift("b", "1", 1), gift("c", "1", 1), gift("d", "1", 1)},
       {"c/1 x1 (1)", "d/1 x1 (3)"}},
      {"room commands outlast comments and gifts",
       3,
       {end("first"), comment("x"), comment("y"), gift("a", "1", 1), end("second")},
       {"end first", "a/1 x1 (1)", "end second"}},
      {"a backlog of commands alone gives up its oldest",
       2,
       {end("1"), end("2"), end("3")},
       {"end 2", "end 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZunoRoomEventBacklog backlog(c.capacity, 100);
    backlog.push(c.pushed);
    EXPECT_LE(backlog.size(), c.capacity);
    EXPECT_EQ(drain(backlog), c.kept);
  }
}

TEST(RoomEventBacklogTest, AMergedGiftKeepsEverythingElseOfTheNewestSend) {
  ZunoRoomEventBacklog backlog(2, 10);
  auto older = gift("a", "7", 2);
  auto newer = ZunoGiftMessage{
      base::Value::dictionary({{"cmd", "SEND_GIFT"},
                               {"data", base::Value::dictionary({{"uname", "a"},
                                                                 {"giftId", "7"},
                                                                 {"num", "3"},
                                                                 {"giftName", "飞机"},
                                                                 {"super", 4}})}}),
      1};
  backlog.push({older, gift("b", "7", 1), newer});
  auto batch = backlog.take();
  ASSERT_EQ(batch.events.size(), 2u);
  const auto& merged = std::get<ZunoGiftMessage>(batch.events[1]);
  EXPECT_EQ(merged.sends, 2u);
  EXPECT_EQ(merged.message["data"]["num"].intValue(), 5);
  EXPECT_EQ(merged.message["data"]["giftName"].stringValue(), "飞机");
  EXPECT_EQ(merged.message["data"]["super"].intValue(), 4);
  EXPECT_EQ(merged.message["cmd"].stringValue(), "SEND_GIFT");
}

TEST(RoomEventBacklogTest, HostileCountsSaturateInsteadOfWrapping) {
  ZunoRoomEventBacklog backlog(2, 10);
  backlog.push({gift("a", "1", INT64_MAX), gift("a", "1", INT64_MAX), gift("b", "1", 1)});
  auto batch = backlog.take();
  ASSERT_EQ(batch.events.size(), 2u);
  EXPECT_EQ(std::get<ZunoGiftMessage>(batch.events[0]).message["data"]["num"].intValue(),
            INT64_MAX);
}

TEST(RoomEventBacklogTest, TakesAtMostItsPerTurnCountAndAsksForOneTakeAtATime) {
  ZunoRoomEventBacklog backlog(1000, 3);
  std::vector<ZunoRoomEvent> seven;
  for (int i = 0; i < 7; ++i)
    seven.push_back(ZunoViewerCount{i});
  EXPECT_TRUE(backlog.push(seven)) << "the first push asks for a take";
  EXPECT_FALSE(backlog.push({ZunoViewerCount{7}})) << "a take is already on its way";
  std::vector<size_t> sizes;
  bool more = true;
  while (more) {
    auto batch = backlog.take();
    sizes.push_back(batch.events.size());
    more = batch.more;
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 2}));
  EXPECT_TRUE(backlog.push({ZunoViewerCount{8}})) << "once drained, the next push asks again";
  EXPECT_FALSE(backlog.push({})) << "nothing new asks for nothing";
}

TEST(RoomEventBacklogTest, EveryGiftSendIsCountedWhateverABurstDoes) {
  ZunoRoomEventBacklog backlog(50, 7);
  uint64_t heard = 0;
  uint64_t pushed = 0;
  auto takeSome = [&] {
    for (const auto& event : backlog.take().events) {
      if (auto* g = std::get_if<ZunoGiftMessage>(&event))
        heard += g->sends;
    }
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<ZunoRoomEvent> events;
    for (int i = 0; i < 37; ++i) {
      // Some senders repeat (merged), most do not (dropped); comments are mixed in.
      events.emplace_back(
          gift("s" + std::to_string((round * 37 + i) % 90), std::to_string(i % 3), 1));
      events.emplace_back(comment("c"));
      ++pushed;
    }
    backlog.push(std::move(events));
    EXPECT_LE(backlog.size(), 50u);
    takeSome();
  }
  for (int i = 0; i < 100; ++i)
    takeSome();
  EXPECT_EQ(backlog.size(), 0u);
  EXPECT_EQ(heard, pushed);
  EXPECT_GT(backlog.dropped(), 0u);
}

// A connection that closes hands on the gift sends still waiting rather than dropping them
// with the rest: the newest waiting gift carries them all. Nothing waits after it.
TEST(RoomEventBacklogTest, AtTheCloseTheNewestWaitingGiftCarriesEverySendThatWaits) {
  struct CloseCase {
    const char* name;
    std::vector<ZunoRoomEvent> pushed;
    std::optional<std::string> told;
    uint64_t givenWay;
  };
  ZunoGiftMessage carried = gift("c", "2", 1);
  carried.sends = 40;
  const std::vector<CloseCase> cases = {
      {"nothing waits", {}, std::nullopt, 0},
      {"no gift waits", {comment("x"), ZunoViewerCount{3}, end("e")}, std::nullopt, 3},
      {"one gift", {comment("x"), gift("a", "1", 5)}, "a/1 x5 (1)", 1},
      {"gifts amid other events, one of them carrying sends already",
       {gift("a", "1", 1), comment("x"), carried, gift("b", "1", 1), ZunoViewerCount{9}},
       "b/1 x1 (42)",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZunoRoomEventBacklog backlog(1000, 100);
    backlog.push(c.pushed);
    const auto last = backlog.takeGiftsAtClose();
    EXPECT_EQ(last ? std::optional<std::string>(describe(*last)) : std::nullopt, c.told);
    EXPECT_EQ(backlog.size(), 0u);
    EXPECT_EQ(backlog.heldBytes(), 0u);
    EXPECT_EQ(backlog.giftSends(), 0u);
    EXPECT_EQ(backlog.dropped(), c.givenWay);
    EXPECT_FALSE(backlog.push({gift("late", "1", 1)})) << "what comes after the close is not told";
    EXPECT_EQ(backlog.size(), 0u);
  }
}

// Few events that each hold much (a packet's worth of values) reach the bound on what the
// backlog holds long before its count: they give way as a burst does, the oldest first, room
// commands last, and what waits never holds more than the bound; it holds nothing once taken.
TEST(RoomEventBacklogTest, EventsThatHoldTooMuchGiveWayWithinTheBoundOnWhatIsHeld) {
  constexpr size_t kHeld = 64 * 1024;
  const std::string heavy(4000, 'x');
  EXPECT_GE(ZunoRoomEventBacklog::heldBytes(comment(heavy)),
            ZunoRoomEventBacklog::heldBytes(comment("x")) + heavy.size() - 1);
  base::Value many = base::Value::array();
  for (int i = 0; i < 2000; ++i)
    many.push(base::Value(0));
  const ZunoRoomEvent manyValues =
      ZunoCommentMessage{base::Value::dictionary({{"cmd", "DANMU_MSG"}, {"info", many}})};
  // Each of its two thousand values has a place of its own, whatever its text.
  EXPECT_GT(ZunoRoomEventBacklog::heldBytes(manyValues), 2000 * sizeof(base::Value));

  ZunoRoomEventBacklog backlog(1000, 1000, kHeld);
  std::vector<ZunoRoomEvent> events = {end("kept")};
  for (int i = 0; i < 100; ++i)
    events.push_back(i % 2 ? comment(std::to_string(i) + heavy) : manyValues);
  backlog.push(events);
  EXPECT_LE(backlog.heldBytes(), kHeld);
  EXPECT_GT(backlog.dropped(), 0u);
  const std::vector<std::string> kept = drain(backlog);
  ASSERT_GE(kept.size(), 2u);
  EXPECT_LT(kept.size(), events.size());
  EXPECT_EQ(kept.front(), "end kept");
  EXPECT_EQ(kept.back(), "comment 99" + heavy) << "the newest stays";
  EXPECT_EQ(backlog.heldBytes(), 0u);
}

}  // namespace
