/*
 * Builds vector paths as a list of elements, each a move, line, cubic curve or close with up to
 * three points, plus the current point and the start of the current sub-path. Rectangles,
 * ellipses, rounded rectangles, arcs, quadratics and copied paths are all built through moveTo,
 * lineTo, curveTo and close, so their rules hold throughout: a segment without a current point
 * starts the path, and a segment after a close first re-opens at the closed sub-path's start.
 * Quadratics and arcs are stored as cubics. bounds, contains and equality read the element list
 * back, tracking the current point the same way.
 */
#include "platform/gfx/Path.h"

#include <cmath>
#include <numbers>

namespace gfx {
namespace {

// Control-point distance of a cubic approximating a quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;

Point lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Bernstein form of the cubic; at t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& out) {
  // Derivative / 3: a t^2 + b t + c.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1)
      out.push_back(t);
  };
  // With a near zero the derivative is linear and has at most one root; with b near zero too the
  // coordinate has no turning point. For 0, 1, 1, 0: a = 0, b = -2, c = 1, so t = 0.5.
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12)
      keep(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  // Only roots strictly inside (0, 1) are kept; a double root may be pushed twice, which only
  // repeats the same point for bounds().
  if (disc < 0)
    return;
  const double s = std::sqrt(disc);
  keep((-b + s) / (2 * a));
  keep((-b - s) / (2 * a));
}

void extend(bool& any, double& x0, double& y0, double& x1, double& y1, Point p) {
  // The first point seeds the box, so the initial zeros never count.
  if (!any) {
    x0 = x1 = p.x;
    y0 = y1 = p.y;
    any = true;
    return;
  }
  x0 = std::min(x0, p.x);
  x1 = std::max(x1, p.x);
  y0 = std::min(y0, p.y);
  y1 = std::max(y1, p.y);
}

}  // namespace

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double radius, RectCorner corners) {
  Path p;
  p.addRoundedRect(r, radius, corners);
  return p;
}

Path Path::roundedRect(const Rect& r, Size radii, RectCorner corners) {
  Path p;
  p.addRoundedRect(r, radii, corners);
  return p;
}

void Path::moveTo(Point p) {
  // Every call records a Move, so consecutive moves all stay in the element list.
  elements_.push_back({Op::Move, {p, {}, {}}});
  current_ = subpathStart_ = p;
  hasCurrent_ = true;
}

void Path::lineTo(Point p) {
  // Without a current point the line's end becomes the start of a new sub-path and no segment is
  // drawn.
  if (!hasCurrent_) {
    moveTo(p);
    return;
  }
  if (!elements_.empty() && elements_.back().op == Op::Close) {
    // A segment after a close starts a new sub-path at the closed one's start.
    elements_.push_back({Op::Move, {subpathStart_, {}, {}}});
  }
  elements_.push_back({Op::Line, {p, {}, {}}});
  current_ = p;
}

void Path::quadTo(Point control, Point end) {
  // Without a current point the curve starts at its first control point.
  if (!hasCurrent_)
    moveTo(control);
  const Point start = current_;
  // Degree elevation: each cubic control lies two thirds of the way from an end toward the
  // quadratic control; start (0,0), control (3,3), end (6,0) give (2,2) and (4,2).
  curveTo(lerp(start, control, 2.0 / 3.0), lerp(end, control, 2.0 / 3.0), end);
}

void Path::curveTo(Point control1, Point control2, Point end) {
  if (!hasCurrent_)
    moveTo(control1);
  // As in lineTo, a curve after a close first moves to the closed sub-path's start.
  if (!elements_.empty() && elements_.back().op == Op::Close) {
    elements_.push_back({Op::Move, {subpathStart_, {}, {}}});
  }
  elements_.push_back({Op::Curve, {control1, control2, end}});
  current_ = end;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  // Non-finite input adds nothing, not even a move; a negative radius is used by its size.
  if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
    return;
  radius = std::abs(radius);
  const Point start{center.x + radius * std::cos(startAngle),
                    center.y + radius * std::sin(startAngle)};
  // The arc joins the current sub-path with a straight line to its start; with no current point,
  // or right after a close, it begins a new sub-path.
  if (hasCurrent_ && !(elements_.back().op == Op::Close)) {
    lineTo(start);
  } else {
    moveTo(start);
  }
  double sweep = endAngle - startAngle;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // Clockwise means an increasing angle; a sweep of the other sign is wrapped round, so clockwise
  // from 0 to -pi/2 sweeps 3pi/2. Either way a sweep is capped at a full turn.
  if (clockwise) {
    if (sweep < 0)
      sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    if (sweep > kTwoPi)
      sweep = kTwoPi;
  } else {
    // Counter-clockwise from 0 to pi/2 likewise becomes -3pi/2.
    if (sweep > 0)
      sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
    if (sweep < -kTwoPi)
      sweep = -kTwoPi;
  }
  // A zero sweep or radius still leaves the move or line to the start point.
  if (sweep == 0 || radius == 0)
    return;
  // Each cubic covers at most a quarter turn; the epsilon keeps exactly pi/2 at one segment, and
  // 3pi/2 gives three.
  const int segments =
      std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / segments;
  // Control distance per unit radius for a segment of `step`; for a quarter turn it equals kKappa.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a0 = startAngle;
  for (int i = 0; i < segments; ++i) {
    const double a1 = a0 + step;
    const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const Point p0{center.x + radius * c0, center.y + radius * s0};
    const Point p3{center.x + radius * c1, center.y + radius * s1};
    // The controls lie along the tangent (-sin, cos) at each end, scaled by k * radius.
    curveTo({p0.x - k * radius * s0, p0.y + k * radius * c0},
            {p3.x + k * radius * s1, p3.y - k * radius * c1}, p3);
    a0 = a1;
  }
}

void Path::addArcTo(Point p1, Point p2, double radius) {
  // Without a current point p1 only becomes the current point; no arc is added.
  if (!hasCurrent_) {
    moveTo(p1);
    return;
  }
  const Point p0 = current_;
  const double v1x = p0.x - p1.x, v1y = p0.y - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
  const double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
  const double cross = v1x * v2y - v1y * v2x;
  // A non-positive radius, a zero-length leg or legs on one line give a straight line to p1
  // instead.
  if (radius <= 0 || l1 < 1e-12 || l2 < 1e-12 || std::abs(cross) < 1e-12 * l1 * l2) {
    lineTo(p1);
    return;
  }
  const double u1x = v1x / l1, u1y = v1y / l1, u2x = v2x / l2, u2y = v2y / l2;
  const double cosTheta = std::clamp(u1x * u2x + u1y * u2y, -1.0, 1.0);
  // theta is the corner angle at p1; the arc touches both legs at radius / tan(theta/2) from p1,
  // and its centre lies on the bisector at radius / sin(theta/2). From (0,0) via (10,0) towards
  // (10,10) with radius 2: theta = pi/2, touch points (8,0) and (10,2), centre (8,2).
  const double theta = std::acos(cosTheta);
  const double tangent = radius / std::tan(theta / 2);
  const Point t1{p1.x + u1x * tangent, p1.y + u1y * tangent};
  const Point t2{p1.x + u2x * tangent, p1.y + u2y * tangent};
  double bx = u1x + u2x, by = u1y + u2y;
  const double bl = std::hypot(bx, by);
  bx /= bl;
  by /= bl;
  const double centerDistance = radius / std::sin(theta / 2);
  const Point c{p1.x + bx * centerDistance, p1.y + by * centerDistance};
  const double a0 = std::atan2(t1.y - c.y, t1.x - c.x);
  const double a1 = std::atan2(t2.y - c.y, t2.x - c.x);
  // delta is folded into (-pi, pi] so the arc goes the short way round; in the example a0 = -pi/2,
  // a1 = 0 and delta = pi/2, drawn clockwise. The path ends at the second touch point, not at p2.
  double delta = a1 - a0;
  while (delta > std::numbers::pi)
    delta -= 2 * std::numbers::pi;
  while (delta <= -std::numbers::pi)
    delta += 2 * std::numbers::pi;
  addArc(c, radius, a0, a0 + delta, delta > 0);
}

void Path::close() {
  // Closing twice, or with nothing drawn, adds nothing; afterwards the current point is the
  // sub-path's start.
  if (!hasCurrent_ || elements_.empty() || elements_.back().op == Op::Close)
    return;
  elements_.push_back({Op::Close, {}});
  current_ = subpathStart_;
}

void Path::addRect(const Rect& rr) {
  // A rectangle of negative size is standardized first; corners go min-x/min-y, max-x/min-y,
  // max-x/max-y, min-x/max-y, then close.
  const Rect r = rr.standardized();
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addEllipse(const Rect& rr) {
  const Rect r = rr.standardized();
  const double rx = r.width() / 2, ry = r.height() / 2;
  const double cx = r.midX(), cy = r.midY();
  const double kx = rx * kKappa, ky = ry * kKappa;
  // Four quarter curves, starting at the right middle point and passing through (cx, cy + ry)
  // first.
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

void Path::addRoundedRect(const Rect& r, double radius, RectCorner corners) {
  addRoundedRect(r, Size{radius, radius}, corners);
}

void Path::addRoundedRect(const Rect& rr, Size radii, RectCorner corners) {
  const Rect r = rr.standardized();
  // Radii are clamped to half the side; when both were asked equal they take the smaller, so
  // corners stay circular: radius 10 in a 40 x 12 rectangle becomes 6 on both axes.
  double rx = std::clamp(radii.width, 0.0, r.width() / 2);
  double ry = std::clamp(radii.height, 0.0, r.height() / 2);
  if (radii.width == radii.height)
    rx = ry = std::min(rx, ry);
  // No rounding left, or no corner chosen, gives a plain rectangle.
  if (rx <= 0 || ry <= 0 || corners == RectCorner::None) {
    addRect(r);
    return;
  }
  // kx and ky are how far the controls sit in from the corner, (1 - kKappa) of the radius along
  // each edge.
  const double kx = rx * (1 - kKappa), ky = ry * (1 - kKappa);
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  const bool tl = hasCorner(corners, RectCorner::TopLeft);
  const bool tr = hasCorner(corners, RectCorner::TopRight);
  const bool br = hasCorner(corners, RectCorner::BottomRight);
  const bool bl = hasCorner(corners, RectCorner::BottomLeft);
  // With the top-left corner rounded the outline starts past it, and that corner's curve at the
  // end returns to the start point, so close adds no visible edge.
  moveTo({tl ? x0 + rx : x0, y0});
  if (tr) {
    lineTo({x1 - rx, y0});
    curveTo({x1 - kx, y0}, {x1, y0 + ky}, {x1, y0 + ry});
  } else {
    lineTo({x1, y0});
  }
  if (br) {
    lineTo({x1, y1 - ry});
    curveTo({x1, y1 - ky}, {x1 - kx, y1}, {x1 - rx, y1});
  } else {
    lineTo({x1, y1});
  }
  if (bl) {
    lineTo({x0 + rx, y1});
    curveTo({x0 + kx, y1}, {x0, y1 - ky}, {x0, y1 - ry});
  } else {
    lineTo({x0, y1});
  }
  if (tl) {
    lineTo({x0, y0 + ry});
    curveTo({x0, y0 + ky}, {x0 + kx, y0}, {x0 + rx, y0});
  }
  close();
}

void Path::addPath(const Path& other) {
  addPath(other, AffineTransform{});
}

void Path::addPath(const Path& other, const AffineTransform& t) {
  // Replaying through the builders keeps this path's rules: each copied Move starts a new sub-path
  // here, and the other path's Close closes the sub-path being built here.
  for (const Element& e : other.elements_) {
    switch (e.op) {
      case Op::Move:
        moveTo(t.apply(e.p[0]));
        break;
      case Op::Line:
        lineTo(t.apply(e.p[0]));
        break;
      case Op::Curve:
        curveTo(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2]));
        break;
      case Op::Close:
        close();
        break;
    }
  }
}

Path Path::transformed(const AffineTransform& t) const {
  Path p;
  p.addPath(*this, t);
  return p;
}

void Path::apply(const AffineTransform& t) {
  *this = transformed(t);
}

Rect Path::controlPointBounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const Element& e : elements_) {
    // Only the points an element uses count: three for a curve, none for a close, one otherwise.
    // Control points are included, so this box can be larger than bounds().
    const int n = e.op == Op::Curve ? 3 : (e.op == Op::Close ? 0 : 1);
    for (int i = 0; i < n; ++i)
      extend(any, x0, y0, x1, y1, e.p[i]);
  }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

Rect Path::bounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Point cur, start;
  std::vector<double> ts;
  // Tight box: endpoints plus each point where a curve turns in x or in y.
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::Move:
        cur = start = e.p[0];
        extend(any, x0, y0, x1, y1, cur);
        break;
      case Op::Line:
        cur = e.p[0];
        extend(any, x0, y0, x1, y1, cur);
        break;
      case Op::Curve:
        ts.clear();
        cubicExtrema(cur.x, e.p[0].x, e.p[1].x, e.p[2].x, ts);
        cubicExtrema(cur.y, e.p[0].y, e.p[1].y, e.p[2].y, ts);
        for (double t : ts)
          extend(any, x0, y0, x1, y1, cubicAt(cur, e.p[0], e.p[1], e.p[2], t));
        cur = e.p[2];
        extend(any, x0, y0, x1, y1, cur);
        break;
      case Op::Close:
        // A close adds no point: its start was counted at the Move.
        cur = start;
        break;
    }
  }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

bool Path::contains(Point p, FillRule rule) const {
  int winding = 0;
  int crossings = 0;
  // Counts crossings of a ray from p towards +x. The half-open test counts a vertex on the ray
  // once and skips horizontal edges; winding adds 1 for edges going towards larger y and subtracts
  // 1 for the rest.
  auto segment = [&](Point a, Point b) {
    if ((a.y <= p.y) == (b.y <= p.y))
      return;
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x > p.x) {
      ++crossings;
      winding += b.y > a.y ? 1 : -1;
    }
  };
  Point cur, start;
  bool open = false;
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::Move:
        // Open sub-paths are closed implicitly at the next Move and at the end, as a fill would
        // close them.
        if (open)
          segment(cur, start);
        cur = start = e.p[0];
        open = true;
        break;
      case Op::Line:
        segment(cur, e.p[0]);
        cur = e.p[0];
        break;
      case Op::Curve: {
        // Curves are cut into 24 chords, so points between a curve and its chords may come out on
        // the other side.
        constexpr int kSteps = 24;
        Point prev = cur;
        for (int i = 1; i <= kSteps; ++i) {
          const Point q = cubicAt(cur, e.p[0], e.p[1], e.p[2], double(i) / kSteps);
          segment(prev, q);
          prev = q;
        }
        cur = e.p[2];
        break;
      }
      case Op::Close:
        segment(cur, start);
        cur = start;
        open = false;
        break;
    }
  }
  if (open)
    segment(cur, start);
  // Unit square from addRect and point (0.5, 0.5): only the right edge crosses beyond x = 0.5,
  // going towards larger y, so crossings = 1 and winding = 1 and both rules say inside.
  return rule == FillRule::EvenOdd ? (crossings % 2) != 0 : winding != 0;
}

void Path::clear() {
  elements_.clear();
  hasCurrent_ = false;
  current_ = subpathStart_ = {};
}

bool Path::operator==(const Path& o) const {
  // Exact comparison of ops and of all three point slots; unused slots hold default points on both
  // sides, so they agree. Paths tracing the same shape through different elements are not equal.
  if (elements_.size() != o.elements_.size())
    return false;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const Element &a = elements_[i], &b = o.elements_[i];
    if (a.op != b.op)
      return false;
    for (int k = 0; k < 3; ++k)
      if (!(a.p[k] == b.p[k]))
        return false;
  }
  return true;
}

}  // namespace gfx
