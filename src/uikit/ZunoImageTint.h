#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

// Tinted copies of an image, drawn at the screen's scale.
class ZunoImageTint {
 public:
  // Fills the image's size with the colour, draws the image over it with `mode` and, unless the
  // mode is destination-in, once more with destination-in so the image's alpha shapes the
  // result. Null for a null image.
  static gfx::ImagePtr imageWithTintColor(const gfx::ImagePtr& image,
                                          gfx::Color color,
                                          gfx::BlendMode mode);
  // A flat tint of the image's shape (destination-in).
  static gfx::ImagePtr imageWithTintColor(const gfx::ImagePtr& image, gfx::Color color);
  // A tint that keeps the image's shading (overlay).
  static gfx::ImagePtr imageWithGradientTintColor(const gfx::ImagePtr& image, gfx::Color color);
};
