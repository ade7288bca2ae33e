/*
 * Checks each phase change of a broadcast against a fixed table of allowed moves and commits only
 * the allowed ones. isLegal holds the table, name gives each phase's text for messages, and moveTo
 * consults both before it changes phase_.
 */
#include "model/ZunoBroadcastState.h"

#include <cstdlib>
#include <string>

#include "platform/base/Log.h"

bool ZunoBroadcastState::isLegal(Phase from, Phase to) {
  // The switch is on the target phase, so each case lists the phases allowed to lead into it.
  switch (to) {
    case Phase::Requested:
      // Nothing moves into Requested; a state can only begin there through the constructor.
      return false;
    case Phase::Quitting:
      return from == Phase::Requested;
    case Phase::Presented:
      return from == Phase::Requested;
    case Phase::Abandoned:
      return from == Phase::Requested || from == Phase::Quitting || from == Phase::Presented;
    case Phase::Ready:
      return from == Phase::Presented;
    case Phase::Live:
    case Phase::Ending:
    case Phase::Ended:
    case Phase::Dismissed:
      // Each of these phases is reached only from the phase just before it in the enum: Ready to
      // Live is legal, but Ready to Ending is not.
      return static_cast<int>(to) == static_cast<int>(from) + 1;
  }
  // Reached only for a value outside the enum, which is then refused.
  return false;
}

const char* ZunoBroadcastState::name(Phase phase) {
  switch (phase) {
    case Phase::Requested:
      return "requested";
    case Phase::Quitting:
      return "quitting";
    case Phase::Presented:
      return "presented";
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
    case Phase::Abandoned:
      return "abandoned";
  }
  return "?";
}

bool ZunoBroadcastState::moveTo(Phase next) {
  // With checks the process aborts after logging both names; without them the move is refused and
  // phase_ stays as it was.
  if (!isLegal(phase_, next)) {
#if defined(CASTNOVA_DCHECKS)
    base::Log::fatal(std::string("broadcast: illegal move from ") + name(phase_) + " to " +
                     name(next));
    std::abort();
#else
    return false;
#endif
  }
  phase_ = next;
  return true;
}
