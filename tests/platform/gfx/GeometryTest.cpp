/*
 * Checks rectangle arithmetic and affine transforms: composition order, application to points and
 * rectangles, and inversion. expectNear compares points within 1e-9.
 */
#include "platform/gfx/Geometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace gfx {
namespace {

void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(GeometryTest, RectArithmetic) {
  const Rect a{0, 0, 10, 10}, b{5, 5, 10, 10};
  EXPECT_EQ(a.intersection(b), (Rect{5, 5, 5, 5}));
  EXPECT_EQ(a.unionWith(b), (Rect{0, 0, 15, 15}));
  EXPECT_TRUE(a.intersection({20, 20, 1, 1}).isEmpty());
  EXPECT_EQ((Rect{10, 10, -4, -6}).standardized(), (Rect{6, 4, 4, 6}));
  // The expected result implies the order top, left, bottom, right: x 0+2, y 0+1, width 10-2-4 = 4
  // and height 10-1-3 = 6.
  EXPECT_EQ(a.inset({1, 2, 3, 4}), (Rect{2, 1, 4, 6}));
  // The origin floors to 0,0 and the far edges 1.5 and 1.25 ceil to 2, giving 2x2.
  EXPECT_EQ((Rect{0.5, 0.25, 1, 1}).integral(), (Rect{0, 0, 2, 2}));
  EXPECT_TRUE(a.contains({0, 0}));
  EXPECT_FALSE(a.contains({10, 5}));
}

TEST(GeometryTest, TransformsConcatInOrderAndInvert) {
  // Scale first, then move: (1, 1) -> (2, 2) -> (12, 2).
  const AffineTransform t =
      AffineTransform::scale(2, 2).concat(AffineTransform::translation(10, 0));
  expectNear(t.apply(Point{1, 1}), {12, 2});
  expectNear(t.inverted().apply(Point{12, 2}), {1, 1});
  const AffineTransform r = AffineTransform::rotation(std::numbers::pi / 2);
  expectNear(r.apply(Point{1, 0}), {0, 1});
  // A quarter turn of a 2x1 box gives a bounding box 1 wide and 2 high.
  const Rect box = r.apply(Rect{0, 0, 2, 1});
  EXPECT_NEAR(box.width(), 1, 1e-9);
  EXPECT_NEAR(box.height(), 2, 1e-9);
  EXPECT_FALSE(AffineTransform::scale(0, 1).isInvertible());
  EXPECT_TRUE(AffineTransform::identity().translated(0, 0).isIdentity());
}

}  // namespace
}  // namespace gfx
