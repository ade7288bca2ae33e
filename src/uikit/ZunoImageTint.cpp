/*
 * Builds tinted copies of an image by filling an offscreen canvas of the image's size with the
 * colour and compositing the image over it. The two shorthands only pick a blend mode and forward
 * to the general method.
 */
#include "uikit/ZunoImageTint.h"

#include "platform/gfx/ImageContext.h"
#include "platform/ui/Screen.h"

gfx::ImagePtr ZunoImageTint::imageWithTintColor(const gfx::ImagePtr& image,
                                                gfx::Color color,
                                                gfx::BlendMode mode) {
  if (!image)
    return nullptr;
  const gfx::Size size = image->size();
  const gfx::Rect rect(0, 0, size.width, size.height);
  return gfx::ImageContext::draw(size, ui::Screen::main().scale(), [&](gfx::Canvas& canvas) {
    canvas.setFillColor(color);
    canvas.fillRect(rect);
    image->drawInRect(canvas, rect, mode, 1.0);
    // Destination-in already keeps the colour only where the image is opaque, so a second clipping
    // pass would change nothing for that mode.
    if (mode != gfx::BlendMode::DestinationIn)
      image->drawInRect(canvas, rect, gfx::BlendMode::DestinationIn, 1.0);
  });
}

gfx::ImagePtr ZunoImageTint::imageWithTintColor(const gfx::ImagePtr& image, gfx::Color color) {
  return imageWithTintColor(image, color, gfx::BlendMode::DestinationIn);
}

gfx::ImagePtr ZunoImageTint::imageWithGradientTintColor(const gfx::ImagePtr& image,
                                                        gfx::Color color) {
  return imageWithTintColor(image, color, gfx::BlendMode::Overlay);
}
