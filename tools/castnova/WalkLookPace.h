#pragma once

// When the walk looks through the room's views for its counters. Looking through the whole room
// is the walk's own cost, not the app's, and a bench of the app counts it: while the walk only
// waits on the air it looks once a second (the counters only grow) and last as the stay ends;
// in every other step, which acts on what it finds, it looks at each tick.
class WalkLookPace {
 public:
  // Whether the tick at `now` (seconds of the monotonic clock) looks; `onlyWaitsOnTheAir` while
  // the broadcast only stays on the air, `stayEnds` for its last tick there.
  bool looksAt(double now, bool onlyWaitsOnTheAir, bool stayEnds) {
    if (onlyWaitsOnTheAir && !stayEnds && lookedAt_ >= 0 && now - lookedAt_ < 1)
      return false;
    lookedAt_ = now;
    return true;
  }

 private:
  double lookedAt_ = -1;  // when the walk last looked, -1 before it has
};
