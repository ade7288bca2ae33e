#pragma once

namespace host {

// Whether this processor runs AVX2 instructions, for the paths that have a faster form with
// them: asked once, the answer kept.
inline bool hasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace host
