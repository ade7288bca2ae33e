#pragma once

namespace testsupport {

// How many times longer a wait for real work on other threads (a reply parsed, a picture
// decoded) may take in this build: ThreadSanitizer, and AddressSanitizer's unoptimised build,
// run such work several times slower. The waits are safety nets, not figures; none is shortened
// by it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr double kSlowBuild = 10;
#else
inline constexpr double kSlowBuild = 1;
#endif

}  // namespace testsupport
