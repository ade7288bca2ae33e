#pragma once

#include "platform/gfx/Geometry.h"

typedef struct _cairo cairo_t;

namespace gfx {

// Conversions to a Cairo context's device space (pixels of its target), for the drawing code
// that works on pixels directly: blurred shadows and widened text outlines. Internal to the
// graphics library.
class DeviceSpace {
 public:
  // Bounding box in device pixels of a rect given in the context's current user space.
  static Rect bounds(cairo_t* cr, const Rect& user);
  // The clip's extent in device pixels.
  static Rect clipBounds(cairo_t* cr);
  // How many device pixels one user unit spans (the square root of the transform's area scale).
  static double scale(cairo_t* cr);
};

}  // namespace gfx
