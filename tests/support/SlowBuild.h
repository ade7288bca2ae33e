#pragma once

#include <functional>

#include "platform/base/RunLoop.h"

namespace testsupport {

// How many times longer real work on other threads (a reply parsed, a picture decoded, a
// program started) and a whole test program may take in this build: the sanitizer builds run
// such work many times slower than the optimised one, and a busy machine slows them further.
// The build folder's preset sets it (CASTNOVA_SLOW_BUILD); the programs' ctest time-outs are
// stretched by the same factor. The waits are safety nets, not figures; none is shortened by it.
#ifdef CASTNOVA_SLOW_BUILD
inline constexpr double kSlowBuild = CASTNOVA_SLOW_BUILD;
#else
inline constexpr double kSlowBuild = 1;
#endif

// Runs the main loop until `predicate` holds or `seconds`, stretched by kSlowBuild, of real time
// have passed, and answers predicate(): a wait for real work whose bound only ends a test that
// would otherwise hang. A wait meant to run out (nothing is to happen) is stretched as well, which
// gives a slow build the same chance to show what it should not do.
inline bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
  return base::RunLoop::main().runUntil(predicate, seconds * kSlowBuild);
}

}  // namespace testsupport
