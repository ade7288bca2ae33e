/*
 * Checks and applies phase moves: isLegal accepts only the next enumerator, name gives each phase
 * a word for the abort message, and moveTo changes the phase only when isLegal agrees.
 */
#include "room/ZunoBroadcastState.h"

#include <cstdio>
#include <cstdlib>

bool ZunoBroadcastState::isLegal(Phase from, Phase to) {
  // Ready (0) to Live (1) passes; Live to Live, or Ready to Ending, does not.
  return static_cast<int>(to) == static_cast<int>(from) + 1;
}

const char* ZunoBroadcastState::name(Phase phase) {
  switch (phase) {
    case Phase::Ready:
      return "ready";
    case Phase::Live:
      return "live";
    case Phase::Ending:
      return "ending";
    case Phase::Ended:
      return "ended";
    case Phase::Dismissed:
      return "dismissed";
  }
  return "?";
}

bool ZunoBroadcastState::moveTo(Phase next) {
  if (!isLegal(phase_, next)) {
#if defined(CASTNOVA_DCHECKS)
    std::fprintf(stderr, "broadcast: illegal move from %s to %s\n", name(phase_), name(next));
    std::fflush(stderr);
    std::abort();
#else
    return false;
#endif
  }
  phase_ = next;
  return true;
}
