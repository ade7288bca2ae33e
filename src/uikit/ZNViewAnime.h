#pragma once

#include <memory>

#include "platform/ui/View.h"

// Content transitions of a view: the next change of its content shows through a 0.25 s fade or
// flip with ease-in-ease-out timing.
class ZNViewAnime {
 public:
  static constexpr double kDuration = 0.25;
  static void addZNAnimationFade(const std::shared_ptr<ui::View>& view);
  static void addZNAnimationFlip(const std::shared_ptr<ui::View>& view);
};
