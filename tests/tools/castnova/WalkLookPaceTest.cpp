// How often the walk looks through the room for its counters: at each tick of a step that
// acts, and once a second while it only waits on the air, with a last look as the stay ends.
#include <gtest/gtest.h>

#include <vector>

#include "WalkLookPace.h"
#include "platform/base/Clock.h"

namespace {

TEST(WalkLookPaceTest, OnTheAirTheWalkLooksOnceASecondAndLastAsTheStayEnds) {
  base::ScopedManualClock clock;
  const double start = base::Clock::current().monotonic();
  WalkLookPace pace;
  std::vector<double> looks;  // seconds since the start
  // Eight ticks a second: the walker's ticks come far more often than that.
  auto tick = [&](bool onlyWaitsOnTheAir, bool stayEnds) {
    const double now = base::Clock::current().monotonic();
    if (pace.looksAt(now, onlyWaitsOnTheAir, stayEnds))
      looks.push_back(now - start);
    clock.advance(0.125);
  };
  for (int i = 0; i < 8; ++i)
    tick(false, false);
  EXPECT_EQ(looks, (std::vector<double>{0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}));

  // Three seconds on the air after the last look at 0.875 s, then the tick that ends the stay.
  looks.clear();
  for (int i = 0; i < 24; ++i)
    tick(true, false);
  tick(true, true);
  EXPECT_EQ(looks, (std::vector<double>{1.875, 2.875, 3.875, 4}));
}

}  // namespace
