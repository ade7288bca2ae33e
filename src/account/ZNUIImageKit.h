#pragma once

#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

// The thin outlines of the account forms' fields, drawn in code at the screen's scale. A
// missing colour counts as fully transparent; every line is 1 point wide, so a line along an
// image edge shows as half a point. Every call makes a new image.
class ZNUIImageKit {
 public:
  using OptColor = std::optional<gfx::Color>;

  static gfx::ImagePtr imageOfBurgeeWithColor(OptColor color,
                                              OptColor background,
                                              gfx::Size size,
                                              double tailLength);
  static gfx::ImagePtr imageOfRectWithSize(gfx::Size size, OptColor stroke, OptColor fill);
  static gfx::ImagePtr imageOfRoundRectWithSize(gfx::Size size, OptColor stroke, OptColor fill);
  static gfx::ImagePtr imageOfNoBottomRectWithSize(const gfx::Rect& rect,
                                                   OptColor stroke,
                                                   OptColor fill);
  static gfx::ImagePtr imageOfArrowWithSize(const gfx::Rect& rect, OptColor stroke, OptColor fill);
  static gfx::ImagePtr imageOfTopAndBottomRectWithSize(gfx::Size size,
                                                       OptColor stroke,
                                                       OptColor fill);
  static gfx::ImagePtr imageOfTopAndBottomGapRectWithSize(gfx::Size size,
                                                          OptColor stroke,
                                                          OptColor fill);
  static gfx::ImagePtr imageOfTopGapAndBottomRectWithSize(gfx::Size size,
                                                          OptColor stroke,
                                                          OptColor fill);
  static gfx::ImagePtr imageOfTopGapWithSize(gfx::Size size, OptColor stroke, OptColor fill);
  static gfx::ImagePtr imageOfTopGapWithSize10(gfx::Size size, OptColor stroke, OptColor fill);
  static gfx::ImagePtr imageOfTopAndBottomGapWithSize10(gfx::Size size,
                                                        OptColor stroke,
                                                        OptColor fill);

  // The corner radius of the rounded outline: 0.03 of width plus height.
  static double roundRectRadius(gfx::Size size) { return 0.03 * (size.width + size.height); }
};
