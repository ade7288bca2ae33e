/*
 * Plain value types for layout geometry in points, with the math the drawing code uses. Rect
 * tolerates negative sizes: its min/max accessors, standardized() and the set operations normalize
 * first, while x(), width(), insets and offsets work on the raw fields. AffineTransform composes
 * with concat, where the receiver applies first, and maps points, sizes and the bounding boxes of
 * rects.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace gfx {

// Points are the unit of layout (double, like the phone's CGFloat); pixels = points * scale.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
  // A zero or negative side counts as empty.
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  bool operator==(const Rect&) const = default;

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  // Min and max take the smaller and the larger edge, so (10,0,-4,5) has minX 6 and maxX 10.
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  Point center() const { return {midX(), midY()}; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // Same rect with non-negative width and height.
  Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
  bool contains(Point p) const {
    const Rect r = standardized();
    // Half-open: (0,0,10,10) contains (0,0) but not (10,5), so adjacent rects never share a point.
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
  }
  bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
  Rect intersection(const Rect& o) const {
    const Rect a = standardized(), b = o.standardized();
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // Rects that only touch come out empty: (0,0,10,10) and (10,0,5,5) give x0 = x1 = 10.
    if (x1 <= x0 || y1 <= y0)
      return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect unionWith(const Rect& o) const {
    // Empty sides are skipped, so the zero default rect does not stretch the union out to the
    // origin.
    if (isEmpty())
      return o;
    if (o.isEmpty())
      return *this;
    const Rect a = standardized(), b = o.standardized();
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
  }
  Rect insetBy(double dx, double dy) const {
    // Both edges move in: (0,0,10,10).insetBy(2,1) gives (2,1,6,8); negative amounts grow the
    // rect.
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
            size.height - e.top - e.bottom};
  }
  Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
  // Smallest rect of whole numbers that contains this one.
  Rect integral() const {
    const Rect r = standardized();
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    // (0.5,1.2,2,1) spans 0.5..2.5 by 1.2..2.2 and becomes (0,1,3,2).
    return {x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0};
  }
};

// An affine transform mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const AffineTransform&) const = default;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians) {
    const double s = std::sin(radians), co = std::cos(radians);
    // Maps (1,0) to (cos, sin): rotation(pi/2) sends (1,0) to about (0,1).
    return {co, s, -s, co, 0, 0};
  }
  bool isIdentity() const { return *this == AffineTransform{}; }

  // this, then `t` (as the phone's concat(this, t)).
  AffineTransform concat(const AffineTransform& t) const {
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  // The new step runs before this one: identity().translated(5,0).scaled(2,2) sends (1,0) first to
  // (2,0), then to (7,0).
  AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
  AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
  AffineTransform rotated(double r) const { return rotation(r).concat(*this); }
  double determinant() const { return a * d - b * c; }
  bool isInvertible() const { return std::abs(determinant()) > 1e-12; }
  AffineTransform inverted() const {
    const double det = determinant();
    // Uses the same 1e-12 test as isInvertible; a transform that fails it is answered unchanged.
    if (std::abs(det) <= 1e-12)
      return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Sizes are treated as vectors: translation is left out, and a rotated size can come out
  // negative.
  Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  // Bounding box of the transformed rect.
  Rect apply(const Rect& r) const {
    // Every corner is mapped because rotation or shear can carry any of them to an extreme.
    const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                        apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

}  // namespace gfx
