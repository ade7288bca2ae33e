#include "platform/gfx/Path.h"

#include <gtest/gtest.h>

#include <numbers>

namespace gfx {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(PathTest, ArcDirectionFollowsIncreasingOrDecreasingAngle) {
  // A quarter from 0 to pi/2 increasing passes below the centre (y grows downwards).
  Path down;
  down.addArc({0, 0}, 10, 0, kPi / 2, true);
  EXPECT_NEAR(down.currentPoint().x, 0, 1e-9);
  EXPECT_NEAR(down.currentPoint().y, 10, 1e-9);
  const Rect db = down.bounds();
  EXPECT_NEAR(db.width(), 10, 1e-6);
  EXPECT_NEAR(db.height(), 10, 1e-6);

  // The same angles decreasing go the long way round: three quarters.
  Path longWay;
  longWay.addArc({0, 0}, 10, 0, kPi / 2, false);
  const Rect lb = longWay.bounds();
  EXPECT_NEAR(lb.width(), 20, 1e-6);
  EXPECT_NEAR(lb.height(), 20, 1e-6);

  // A full turn is a circle.
  Path circle;
  circle.addArc({5, 5}, 5, 0, 2 * kPi, true);
  circle.close();
  EXPECT_TRUE(circle.contains({5, 5}));
  EXPECT_FALSE(circle.contains({0.5, 0.5}));
}

TEST(PathTest, RoundedRectOnlyRoundsChosenCorners) {
  const Path p = Path::roundedRect({0, 0, 40, 20}, 50, RectCorner::TopLeft | RectCorner::TopRight);
  // Radius is clamped to 10: the top corners are cut, the bottom ones are square.
  EXPECT_FALSE(p.contains({1, 1}));
  EXPECT_FALSE(p.contains({39, 1}));
  EXPECT_TRUE(p.contains({1, 19}));
  EXPECT_TRUE(p.contains({39, 19}));
  EXPECT_EQ(p.bounds(), (Rect{0, 0, 40, 20}));
}

TEST(PathTest, FillRulesDifferForNestedShapes) {
  Path ring;
  ring.addRect({0, 0, 30, 30});
  ring.addRect({10, 10, 10, 10});  // same direction: winding 2 inside
  EXPECT_TRUE(ring.contains({15, 15}, FillRule::Winding));
  EXPECT_FALSE(ring.contains({15, 15}, FillRule::EvenOdd));
  EXPECT_TRUE(ring.contains({5, 5}, FillRule::EvenOdd));
}

TEST(PathTest, TangentArcAndTransforms) {
  Path p;
  p.moveTo({0, 0});
  p.addArcTo({10, 0}, {10, 10}, 5);
  // The corner is rounded: the path ends on the second line, 5 below the corner.
  EXPECT_NEAR(p.currentPoint().x, 10, 1e-9);
  EXPECT_NEAR(p.currentPoint().y, 5, 1e-9);

  const Path moved = Path::rect({0, 0, 2, 2}).transformed(AffineTransform::translation(3, 4));
  EXPECT_EQ(moved.bounds(), (Rect{3, 4, 2, 2}));

  Path q;
  q.moveTo({0, 0});
  q.quadTo({10, 10}, {20, 0});
  EXPECT_NEAR(q.bounds().height(), 5, 1e-9);  // a quadratic peaks halfway to its control point
  EXPECT_TRUE(Path().bounds().isEmpty());
}

}  // namespace
}  // namespace gfx
