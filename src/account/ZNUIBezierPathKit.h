#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Path.h"

// Three points, in order.
struct ZNCGTriangle {
  gfx::Point a;
  gfx::Point b;
  gfx::Point c;
};

class ZNUIBezierPathKit {
 public:
  // From the first point, lines to the second and the third; left open (filling closes it).
  static gfx::Path bezierPathWithTriangle(const ZNCGTriangle& triangle);
};
