#pragma once

#include <functional>
#include <memory>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace gfx {

// Draws into a new bitmap of a size in points at a scale, then hands the result out as an
// Image. Transparent where nothing is drawn unless opaque (then it starts black, and the image
// reports no alpha).
class ImageContext {
 public:
  // The largest bitmap a context makes: Cairo's image surfaces end at 32767 pixels a side, and
  // 256 Mi pixels (1 GiB) is as much memory as one picture may take.
  static constexpr double kMaxPixelSide = 32767;
  static constexpr double kMaxPixels = 256.0 * 1024 * 1024;
  // Whether a context of `size` points at `scale` gets pixels (else it is not valid).
  static bool canHold(Size size, double scale);

  ImageContext(Size size, double scale, bool opaque = false);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  // False when the size is empty or too large to allocate; canvas() then draws nowhere and
  // makeImage() answers null.
  bool isValid() const;
  Canvas& canvas() { return *canvas_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  // The image of what was drawn so far; drawing may go on (later images are separate copies).
  ImagePtr makeImage() const;
  // The image of what was drawn, made of the context's own pixels rather than a copy of them:
  // for a context that is done, as a screen-sized one is. The context is not valid afterwards
  // (its canvas draws nowhere and it makes no more images).
  ImagePtr takeImage();

  // Opens a context, runs `draw`, answers the image.
  static ImagePtr draw(Size size,
                       double scale,
                       const std::function<void(Canvas&)>& draw,
                       bool opaque = false);

 private:
  Size size_;
  double scale_;
  bool opaque_;
  bool valid_ = false;
  cairo_surface_t* surface_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace gfx
