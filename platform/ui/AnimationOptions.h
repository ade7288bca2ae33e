/*
 * Packs independent flags into the low bits and two small numbered fields into one 32-bit value:
 * the curve at bit 16 and the transition at bit 20. curveOf and transitionOf read those fields
 * back.
 */
#pragma once

#include <cstdint>

namespace ui {

// Options of View::animate, combinable with |. Curves and transitions are small fields inside
// the bits, so only one of each applies.
enum class AnimationOptions : uint32_t {
  None = 0,
  LayoutSubviews = 1 << 0,
  AllowUserInteraction = 1 << 1,
  BeginFromCurrentState = 1 << 2,
  Repeat = 1 << 3,
  Autoreverse = 1 << 4,
  OverrideInheritedDuration = 1 << 5,

  // CurveEaseInOut and TransitionNone are zero, so they are what an option set without a curve or
  // transition yields.
  CurveEaseInOut = 0 << 16,
  CurveEaseIn = 1 << 16,
  CurveEaseOut = 2 << 16,
  CurveLinear = 3 << 16,

  TransitionNone = 0 << 20,
  TransitionFlipFromLeft = 1 << 20,
  TransitionFlipFromRight = 2 << 20,
  TransitionCurlUp = 3 << 20,
  TransitionCurlDown = 4 << 20,
  TransitionCrossDissolve = 5 << 20,
  TransitionFlipFromTop = 6 << 20,
  TransitionFlipFromBottom = 7 << 20,
};

constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
  return static_cast<AnimationOptions>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
// Meant for single-bit flags. With a field value it tests only that value's bits, so CurveLinear
// also "has" CurveEaseOut and nothing ever has a zero value; use curveOf or transitionOf instead.
constexpr bool hasOption(AnimationOptions set, AnimationOptions flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

constexpr AnimationCurve curveOf(AnimationOptions options) {
  // The field's number picks the curve in enum order: 3<<16 gives 3, Linear. ORing EaseIn and
  // EaseOut also gives 3.
  return static_cast<AnimationCurve>((static_cast<uint32_t>(options) >> 16) & 0xf);
}

enum class TransitionKind {
  None,
  FlipFromLeft,
  FlipFromRight,
  CurlUp,
  CurlDown,
  CrossDissolve,
  FlipFromTop,
  FlipFromBottom
};

constexpr TransitionKind transitionOf(AnimationOptions options) {
  // 5<<20 reads back as 5, CrossDissolve.
  return static_cast<TransitionKind>((static_cast<uint32_t>(options) >> 20) & 0xf);
}

}  // namespace ui
