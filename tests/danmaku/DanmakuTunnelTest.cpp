// The lane allocator: first fit, a full column, and releases at their exact time.
#include <gtest/gtest.h>

#include "danmaku/ZunoDanmakuTunnel.h"

namespace {

// A column of 100 rows: three runs of 30 take rows 0, 30 and 60 in turn, and a fourth would need
// rows 90 to 119, so it gets -1. Once row 99 is taken, no single free row is left.
TEST(DanmakuTunnelTest, RunsAreGrantedFirstFitUntilTheColumnIsFull) {
  ZunoDanmakuTunnel tunnel(100);
  EXPECT_EQ(tunnel.block(30), 0);
  EXPECT_EQ(tunnel.block(30), 30);
  EXPECT_EQ(tunnel.block(30), 60);
  EXPECT_EQ(tunnel.block(30), -1);
  // A run ending exactly on the last row is granted.
  EXPECT_EQ(tunnel.block(10), 90);
  EXPECT_EQ(tunnel.block(1), -1);
}

// Each case first marks the taken rows with setTunnelBytes(1, from, rows) and then asks once. With
// rows 10 to 19 taken, a run of 10 fits rows 0 to 9, but a run of 11 does not fit there and goes
// to row 20.
TEST(DanmakuTunnelTest, ARunMustFitTheGapItStartsIn) {
  struct Case {
    const char* what;
    int64_t takenFrom;
    uint64_t takenRows;
    uint64_t ask;
    int64_t expected;
  } cases[] = {
      {"the rest of the column", 0, 30, 70, 30},
      {"one row too many", 0, 30, 71, -1},
      {"a gap below the taken rows", 10, 10, 10, 0},
      {"too tall for the gap below", 10, 10, 11, 20},
  };
  for (const auto& c : cases) {
    ZunoDanmakuTunnel tunnel(100);
    tunnel.setTunnelBytes(1, c.takenFrom, c.takenRows);
    EXPECT_EQ(tunnel.block(c.ask), c.expected) << c.what;
  }
  // Two requests in turn fill the gap below the taken rows first, then take the first row after
  // them.
  ZunoDanmakuTunnel tunnel(100);
  tunnel.setTunnelBytes(1, 10, 10);
  EXPECT_EQ(tunnel.block(10), 0);
  EXPECT_EQ(tunnel.block(10), 20);
}

// A run blocked with a time is freed by unblock(t) once t reaches that time. At 4.9 row 0 still
// reads as set; at 5.0 no set row is found and the pending count drops to 0.
TEST(DanmakuTunnelTest, ARunIsFreedAtItsReleaseTimeAndNotBefore) {
  ZunoDanmakuTunnel tunnel(100);
  EXPECT_EQ(tunnel.block(50, 5.0), 0);
  EXPECT_EQ(tunnel.pendingReleaseCount(), 1u);
  tunnel.unblock(4.9);
  EXPECT_EQ(tunnel.getFirstIndexOfTunnel(1, 0, 100), 0);
  tunnel.unblock(5.0);
  EXPECT_EQ(tunnel.getFirstIndexOfTunnel(1, 0, 100), -1);
  EXPECT_EQ(tunnel.pendingReleaseCount(), 0u);
  // A failed request records no release.
  EXPECT_EQ(tunnel.block(101, 1.0), -1);
  EXPECT_EQ(tunnel.pendingReleaseCount(), 0u);
}

// In the used column, rows 0 to 9 are set only so the label lands at row 10, then they are cleared
// again. The label's 20 rows are freed at 2.0 but still carry its leave time of 10.0.
TEST(DanmakuTunnelTest, AFreedRunGoesOnlyToALabelThatCannotCatchTheLastOneInIt) {
  ZunoDanmakuTunnel used(100);
  // A label in rows 10 to 29, freed at 2 s, out of the lane at 10 s.
  used.setTunnelBytes(1, 0, 10);
  ASSERT_EQ(used.block(20, 2.0, 1.0, 10.0), 10);
  used.unblock(0, 10);
  used.unblock(2.0);
  struct Case {
    const char* what;
    uint64_t rows;
    double reach;
    int64_t expected;
  } cases[] = {
      {"reaches the far end as the last label leaves", 20, 10.0, 0},
      {"reaches it later", 20, 12.0, 0},
      {"would catch the last label: only rows below or above it", 10, 9.9, 0},
      {"would catch it and is too tall for the rows below", 11, 9.9, 30},
      {"fits nowhere else", 71, 9.9, -1},
  };
  for (const auto& c : cases) {
    // Each case copies the used column, so every request starts from the same freed run and leave
    // time.
    ZunoDanmakuTunnel tunnel = used;
    EXPECT_EQ(tunnel.block(c.rows, 20.0, c.reach, 30.0), c.expected) << c.what;
  }
  // Without a time every free row will do.
  ZunoDanmakuTunnel tunnel = used;
  // With no time given, the freed rows 10 to 29 count as free, so 20 rows start at 0.
  EXPECT_EQ(tunnel.block(20), 0);
}

// A range reaching past the map is cut: setting 8 onward in a 10-row map sets only rows 8 and 9. A
// search starting at -1 or at row 10 finds nothing.
TEST(DanmakuTunnelTest, RangesOutsideTheMapAreCut) {
  ZunoDanmakuTunnel tunnel(10);
  tunnel.setTunnelBytes(1, 8, UINT64_MAX);
  EXPECT_EQ(tunnel.getFirstIndexOfTunnel(1, 0, UINT64_MAX), 8);
  EXPECT_EQ(tunnel.getFirstIndexOfTunnel(0, 8, 5), -1);
  EXPECT_EQ(tunnel.getFirstIndexOfTunnel(0, -1, 5), -1);
  EXPECT_EQ(tunnel.getFirstIndexOfTunnel(0, 10, 5), -1);
  tunnel.setTunnelBytes(1, 20, 5);
  // Setting rows 20 to 24 in a 10-row map changes nothing, so 8 rows still fit from row 0.
  EXPECT_EQ(tunnel.block(8), 0);
  ZunoDanmakuTunnel empty(0);
  EXPECT_EQ(empty.block(1), -1);
}

}  // namespace
