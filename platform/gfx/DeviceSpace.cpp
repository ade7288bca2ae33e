/*
 * Converts a user-space rect and the clip into device-pixel boxes for a Cairo context, and
 * measures how many pixels one user unit spans.
 */
#include "platform/gfx/DeviceSpace.h"

#include <cairo.h>

#include <cmath>

namespace gfx {

Rect DeviceSpace::bounds(cairo_t* cr, const Rect& user) {
  const Rect r = user.standardized();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  // All four corners are mapped, so rotations and flips still give a box covering every corner.
  for (double ux : {r.minX(), r.maxX()}) {
    for (double uy : {r.minY(), r.maxY()}) {
      double px = ux, py = uy;
      cairo_user_to_device(cr, &px, &py);
      if (first) {
        x0 = x1 = px;
        y0 = y1 = py;
        first = false;
      }
      x0 = std::min(x0, px);
      y0 = std::min(y0, py);
      x1 = std::max(x1, px);
      y1 = std::max(y1, py);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect DeviceSpace::clipBounds(cairo_t* cr) {
  cairo_save(cr);
  // An identity matrix makes the extents come out in device units; restore brings the caller's
  // matrix back.
  cairo_identity_matrix(cr);
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  cairo_restore(cr);
  return {x0, y0, x1 - x0, y1 - y0};
}

double DeviceSpace::scale(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

}  // namespace gfx
