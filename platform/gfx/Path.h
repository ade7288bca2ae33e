#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

enum class FillRule { Winding, EvenOdd };

// Corners of a rect, combinable with |.
enum class RectCorner : uint8_t {
  None = 0,
  TopLeft = 1,
  TopRight = 2,
  BottomLeft = 4,
  BottomRight = 8,
  All = 15,
};
constexpr RectCorner operator|(RectCorner a, RectCorner b) {
  return static_cast<RectCorner>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool hasCorner(RectCorner set, RectCorner c) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(c)) != 0;
}

// A vector path in points: sub-paths of lines and cubic curves (quadratic curves and arcs are
// turned into cubics when added). A value type, cheap to copy for small shapes; the canvas
// replays it. Angles are in radians measured in drawing coordinates, where y grows downwards:
// an arc with `clockwise` true runs with increasing angle, which looks clockwise on screen.
class Path {
 public:
  enum class Op : uint8_t { Move, Line, Curve, Close };
  struct Element {
    Op op;
    Point p[3];  // Move/Line: p[0]; Curve: control 1, control 2, end; Close: none.
  };

  Path() = default;

  static Path rect(const Rect& r);
  static Path ellipse(const Rect& r);
  static Path roundedRect(const Rect& r, double radius, RectCorner corners = RectCorner::All);
  // Corner radii as a size (horizontal, vertical).
  static Path roundedRect(const Rect& r, Size radii, RectCorner corners = RectCorner::All);

  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  // A circular arc about `center`. When the path has a current point a line joins it to the
  // arc's start, otherwise the arc starts a new sub-path.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  // The arc of `radius` tangent to the lines (current point -> p1) and (p1 -> p2).
  void addArcTo(Point p1, Point p2, double radius);
  void close();

  // Closed sub-paths; rect runs top-left, top-right, bottom-right, bottom-left.
  void addRect(const Rect& r);
  void addEllipse(const Rect& r);
  // Radius clamped to half the shorter side; corners not in `corners` stay square.
  void addRoundedRect(const Rect& r, double radius, RectCorner corners = RectCorner::All);
  void addRoundedRect(const Rect& r, Size radii, RectCorner corners = RectCorner::All);
  void addPath(const Path& other);
  void addPath(const Path& other, const AffineTransform& t);

  Path transformed(const AffineTransform& t) const;
  void apply(const AffineTransform& t);

  bool isEmpty() const { return elements_.empty(); }
  bool hasCurrentPoint() const { return hasCurrent_; }
  Point currentPoint() const { return current_; }
  // Bounds of every point and control point (curves lie within).
  Rect controlPointBounds() const;
  // Tight bounds of the shape (curves included exactly enough for layout).
  Rect bounds() const;
  // Whether `p` is inside the filled shape.
  bool contains(Point p, FillRule rule = FillRule::Winding) const;

  const std::vector<Element>& elements() const { return elements_; }
  void clear();

  bool operator==(const Path&) const;

 private:
  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
  bool hasCurrent_ = false;
};

}  // namespace gfx
