#include <gtest/gtest.h>

#include "room/ZunoBroadcastState.h"

namespace {

using Phase = ZunoBroadcastState::Phase;

constexpr Phase kPhases[] = {Phase::Ready, Phase::Live, Phase::Ending, Phase::Ended,
                             Phase::Dismissed};

// Only the one step forward is a move; going back, skipping the end or the teardown, and
// standing still are not.
TEST(BroadcastStateTest, OnlyTheNextStepIsLegal) {
  for (Phase from : kPhases) {
    for (Phase to : kPhases) {
      const bool next = static_cast<int>(to) == static_cast<int>(from) + 1;
      EXPECT_EQ(ZunoBroadcastState::isLegal(from, to), next)
          << ZunoBroadcastState::name(from) << " -> " << ZunoBroadcastState::name(to);
    }
  }
}

TEST(BroadcastStateTest, QueriesFollowTheBroadcastFromReadyToDismissed) {
  struct Expect {
    Phase phase;
    bool ended;
    bool tornDown;
    bool dismissed;
  };
  const Expect steps[] = {{Phase::Live, false, false, false},
                          {Phase::Ending, true, false, false},
                          {Phase::Ended, true, true, false},
                          {Phase::Dismissed, true, true, true}};
  ZunoBroadcastState state;
  EXPECT_EQ(state.phase(), Phase::Ready);
  EXPECT_FALSE(state.hasEnded());
  for (const auto& step : steps) {
    ASSERT_TRUE(state.moveTo(step.phase));
    EXPECT_EQ(state.phase(), step.phase);
    EXPECT_EQ(state.hasEnded(), step.ended) << ZunoBroadcastState::name(step.phase);
    EXPECT_EQ(state.hasTornDown(), step.tornDown) << ZunoBroadcastState::name(step.phase);
    EXPECT_EQ(state.isDismissed(), step.dismissed) << ZunoBroadcastState::name(step.phase);
  }
}

#if defined(CASTNOVA_DCHECKS)
// An illegal move is a bug in the room's end paths: it stops a test run at once, naming the
// two states, instead of leaving a half-ended room.
TEST(BroadcastStateDeathTest, IllegalMoveIsAProgrammingError) {
  EXPECT_DEATH(
      {
        ZunoBroadcastState state;
        state.moveTo(Phase::Ending);
      },
      "illegal move from ready to ending");
  EXPECT_DEATH(
      {
        ZunoBroadcastState state;
        state.moveTo(Phase::Live);
        state.moveTo(Phase::Ending);
        state.moveTo(Phase::Ending);
      },
      "illegal move from ending to ending");
  EXPECT_DEATH(
      {
        ZunoBroadcastState state;
        state.moveTo(Phase::Live);
        state.moveTo(Phase::Ending);
        state.moveTo(Phase::Dismissed);
      },
      "illegal move from ending to dismissed");
}
#else
TEST(BroadcastStateTest, IllegalMoveIsRefusedAndTheStateStays) {
  ZunoBroadcastState state;
  ASSERT_TRUE(state.moveTo(Phase::Live));
  EXPECT_FALSE(state.moveTo(Phase::Ended));
  EXPECT_FALSE(state.moveTo(Phase::Ready));
  EXPECT_EQ(state.phase(), Phase::Live);
}
#endif

}  // namespace
