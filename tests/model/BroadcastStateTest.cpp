#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "model/ZunoBroadcastState.h"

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

// The whole of a broadcast, from the tap on: every pair of states, legal only along an arrow.
TEST(BroadcastStateTest, FromTheTapOnOnlyTheArrowsAreMoves) {
  constexpr Phase kAll[] = {Phase::Requested, Phase::Quitting,  Phase::Presented,
                            Phase::Ready,     Phase::Live,      Phase::Ending,
                            Phase::Ended,     Phase::Dismissed, Phase::Abandoned};
  const std::set<std::pair<Phase, Phase>> arrows = {
      {Phase::Requested, Phase::Quitting},  {Phase::Requested, Phase::Presented},
      {Phase::Requested, Phase::Abandoned}, {Phase::Quitting, Phase::Abandoned},
      {Phase::Presented, Phase::Ready},     {Phase::Presented, Phase::Abandoned},
      {Phase::Ready, Phase::Live},          {Phase::Live, Phase::Ending},
      {Phase::Ending, Phase::Ended},        {Phase::Ended, Phase::Dismissed}};
  for (Phase from : kAll) {
    for (Phase to : kAll) {
      EXPECT_EQ(ZunoBroadcastState::isLegal(from, to), arrows.count({from, to}) == 1)
          << ZunoBroadcastState::name(from) << " -> " << ZunoBroadcastState::name(to);
    }
  }
}

// What the prepare screen and the room ask of each state: a start waits for its address until
// it is shown or given up, and a start given up never counts as a broadcast that ended.
TEST(BroadcastStateTest, QueriesAlongTheStart) {
  struct Case {
    Phase phase;
    bool starting;
    bool ended;
  };
  const Case cases[] = {{Phase::Requested, true, false},  {Phase::Quitting, true, false},
                        {Phase::Presented, false, false}, {Phase::Ready, false, false},
                        {Phase::Ending, false, true},     {Phase::Abandoned, false, false}};
  for (const auto& c : cases) {
    ZunoBroadcastState state(c.phase);
    EXPECT_EQ(state.isStarting(), c.starting) << ZunoBroadcastState::name(c.phase);
    EXPECT_EQ(state.hasEnded(), c.ended) << ZunoBroadcastState::name(c.phase);
    EXPECT_EQ(state.hasTornDown(), false) << ZunoBroadcastState::name(c.phase);
  }
}

#if defined(CASTNOVA_DCHECKS)
// An illegal move is a bug in the room's end paths: it stops a test run at once, naming the
// two states, instead of leaving a half-ended room.
TEST(BroadcastStateDeathTest, IllegalMoveIsAProgrammingError) {
  struct Case {
    Phase start;
    std::vector<Phase> moves;  // the last one is illegal
    const char* message;
  };
  const Case cases[] = {
      {Phase::Ready, {Phase::Ending}, "illegal move from ready to ending"},
      {Phase::Ready,
       {Phase::Live, Phase::Ending, Phase::Ending},
       "illegal move from ending to ending"},
      {Phase::Ready,
       {Phase::Live, Phase::Ending, Phase::Dismissed},
       "illegal move from ending to dismissed"},
      // A start given up for the quit is never shown, and one that was shown is never given up
      // once a room holds it.
      {Phase::Requested,
       {Phase::Quitting, Phase::Presented},
       "illegal move from quitting to presented"},
      {Phase::Presented, {Phase::Ready, Phase::Abandoned}, "illegal move from ready to abandoned"},
      {Phase::Requested,
       {Phase::Abandoned, Phase::Abandoned},
       "illegal move from abandoned to abandoned"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          ZunoBroadcastState state(c.start);
          for (Phase to : c.moves)
            state.moveTo(to);
        },
        c.message);
  }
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
