/*
 * Backs an ImageContext with one Cairo ARGB32 surface sized from points times scale, with a Canvas
 * drawing into it. The constructor settles validity once, from canHold and Cairo's own status; an
 * invalid context keeps a 1x1 surface so that canvas() always has a target. makeImage copies the
 * pixels so drawing can go on, while takeImage hands the surface itself to Image and swaps in a
 * 1x1 surface, leaving the context invalid. The canvas is dropped before its surface in both the
 * destructor and takeImage.
 */
#include "platform/gfx/ImageContext.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace gfx {

namespace {

// Zero, negative, NaN and infinite scales fall back to 1.
double usableScale(double scale) {
  return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

// The bitmap's pixels on each side, rounded up.
double pixels(double points, double scale) {
  // The tiny subtraction keeps rounding noise from adding a pixel: 100 points at 1.1 is
  // 110.00000000000001 in doubles and gives 110, not 111; 10.5 at 2 gives 21.
  return std::ceil(points * scale - 1e-9);
}

}  // namespace

bool ImageContext::canHold(Size size, double scale) {
  const double w = pixels(size.width, usableScale(scale)),
               h = pixels(size.height, usableScale(scale));
  // NaN or infinite sizes, sides under one pixel (an empty or negative size) and bitmaps beyond
  // either limit fail; 20000 x 20000 passes the side limit but exceeds 256 Mi pixels.
  return std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w <= kMaxPixelSide &&
         h <= kMaxPixelSide && w * h <= kMaxPixels;
}

ImageContext::ImageContext(Size size, double scale, bool opaque)
    : size_(size), scale_(usableScale(scale)), opaque_(opaque) {
  const double w = pixels(size.width, scale_), h = pixels(size.height, scale_);
  const bool ok = canHold(size, scale_);
  // A context that cannot hold pixels still hands out a canvas, drawing into one pixel that is
  // never turned into an image.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ok ? static_cast<int>(w) : 1,
                                        ok ? static_cast<int>(h) : 1);
  // Cairo may still fail to allocate a size canHold accepted; both cases end on the 1x1 fallback
  // and an invalid context.
  if (!ok || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    valid_ = false;
  } else {
    valid_ = true;
  }
  // Opaque contexts start black; the fallback pixel is left alone because it never becomes an
  // image.
  if (opaque_ && valid_) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  canvas_ = std::make_unique<Canvas>(surface_, scale_);
}

ImageContext::~ImageContext() {
  // The canvas is destroyed before the surface it draws into.
  canvas_.reset();
  cairo_surface_destroy(surface_);
}

bool ImageContext::isValid() const {
  return valid_;
}

ImagePtr ImageContext::makeImage() const {
  if (!valid_)
    return nullptr;
  // Flushing makes pending Cairo drawing land in the raw data before it is read; mark_dirty after
  // the copy tells Cairo its data was changed directly.
  cairo_surface_flush(surface_);
  const int w = cairo_image_surface_get_width(surface_);
  const int h = cairo_image_surface_get_height(surface_);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  cairo_surface_flush(copy);
  const int srcStride = cairo_image_surface_get_stride(surface_);
  const int dstStride = cairo_image_surface_get_stride(copy);
  const unsigned char* src = cairo_image_surface_get_data(surface_);
  unsigned char* dst = cairo_image_surface_get_data(copy);
  // Rows are copied one at a time because the two strides may differ; only w * 4 bytes of each row
  // hold pixels.
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride,
                static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(copy);
  // Alpha is reported only for non-opaque contexts.
  ImagePtr image = Image::fromSurface(copy, scale_, !opaque_);
  cairo_surface_destroy(copy);
  return image;
}

ImagePtr ImageContext::takeImage() {
  if (!valid_)
    return nullptr;
  // The canvas goes first, so that nothing drawn later reaches the image's pixels.
  canvas_.reset();
  ImagePtr image = Image::fromSurface(surface_, scale_, !opaque_);
  // The context's own surface is released and a 1x1 surface with a fresh canvas takes its place,
  // so canvas() stays usable and the destructor still has a surface to destroy.
  cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  valid_ = false;
  canvas_ = std::make_unique<Canvas>(surface_, scale_);
  return image;
}

ImagePtr ImageContext::draw(Size size,
                            double scale,
                            const std::function<void(Canvas&)>& draw,
                            bool opaque) {
  ImageContext context(size, scale, opaque);
  // An invalid size answers null without calling `draw`.
  if (!context.isValid())
    return nullptr;
  draw(context.canvas());
  return context.takeImage();
}

}  // namespace gfx
