/*
 * Both helpers ignore a null view and otherwise differ only in the transition option passed to the
 * platform, with the shared duration and curve.
 */
#include "uikit/ZNViewAnime.h"

void ZNViewAnime::addZNAnimationFade(const std::shared_ptr<ui::View>& view) {
  if (!view)
    return;
  ui::View::transition(
      view, kDuration,
      ui::AnimationOptions::TransitionCrossDissolve | ui::AnimationOptions::CurveEaseInOut,
      nullptr);
}

void ZNViewAnime::addZNAnimationFlip(const std::shared_ptr<ui::View>& view) {
  if (!view)
    return;
  ui::View::transition(
      view, kDuration,
      ui::AnimationOptions::TransitionFlipFromLeft | ui::AnimationOptions::CurveEaseInOut, nullptr);
}
