/*
 * Builds an open path through a triangle's three points, in their order.
 */
#include "account/ZNUIBezierPathKit.h"

gfx::Path ZNUIBezierPathKit::bezierPathWithTriangle(const ZNCGTriangle& triangle) {
  gfx::Path path;
  path.moveTo(triangle.a);
  path.lineTo(triangle.b);
  path.lineTo(triangle.c);
  return path;
}
