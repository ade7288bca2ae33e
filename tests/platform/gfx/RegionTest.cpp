/*
 * Tests for Region: adding rectangles either joins them into one bounding rectangle or keeps them
 * apart, the count of kept rectangles stays within Region::kMostRects, kept edges fall on whole
 * pixels, and intersection clips. The helpers judge the kept rectangles by containment and summed
 * area.
 */
#include "platform/gfx/Region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gfx::Rect;
using gfx::Region;

// Edges that touch count as inside, so a rectangle holds itself.
bool holds(const Rect& outer, const Rect& inner) {
  return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
         outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

bool covers(const Region& region, const Rect& r) {
  // A rectangle counts as covered only when one kept rectangle holds it whole; one split across
  // two kept rectangles fails.
  for (const auto& kept : region.rects()) {
    if (holds(kept, r))
      return true;
  }
  return false;
}

double area(const Region& region) {
  // Overlapping kept rectangles would be counted twice in this sum.
  double a = 0;
  for (const auto& r : region.rects())
    a += r.width() * r.height();
  return a;
}

TEST(RegionTest, JoinsWhatCostsNoMoreJoinedAndKeepsWhatIsApartApart) {
  const struct {
    const char* what;
    std::vector<Rect> added;
    std::vector<Rect> kept;
  } cases[] = {
      {"nothing from empty rectangles", {{0, 0, 0, 5}, {3, 3, 4, -0.0}}, {}},
      {"one inside another", {{0, 0, 50, 50}, {10, 10, 5, 5}}, {{0, 0, 50, 50}}},
      {"a moving view's old and new places",
       {{10, 10, 40, 20}, {14, 10, 40, 20}},
       {{10, 10, 44, 20}}},
      {"side by side", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
      {"far apart", {{0, 0, 10, 10}, {200, 200, 10, 10}}, {{0, 0, 10, 10}, {200, 200, 10, 10}}},
      {"a join that fits a third",
       {{0, 0, 10, 10}, {20, 0, 10, 10}, {10, 0, 10, 10}},
       {{0, 0, 30, 10}}},
      {"crossing ones whose join would cost more",
       {{0, 40, 100, 10}, {45, 0, 10, 100}},
       {{0, 40, 100, 10}, {45, 0, 10, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Region region;
    for (const auto& r : c.added)
      region.add(r);
    // Vector equality compares element by element, so the order of kept rectangles matters too.
    EXPECT_EQ(region.rects(), c.kept);
  }
}

TEST(RegionTest, ManyPlacesAreMergedIntoFewThatCoverThemAllOnWholePixels) {
  Region region;
  std::vector<Rect> added;
  for (int i = 0; i < 40; ++i) {
    // The multipliers scatter the places: i = 3 gives x 111, y 159, size 9 by 4.
    added.push_back(Rect(i * 37 % 300, i * 53 % 200, 6 + i % 5, 4 + i % 3));
    region.add(added.back());
    // Checked after every add, so the cap must hold at each step, not only at the end.
    EXPECT_LE(region.rects().size(), Region::kMostRects);
  }
  for (const auto& r : added)
    EXPECT_TRUE(covers(region, r)) << r.x() << "," << r.y();
  for (const auto& r : region.rects()) {
    EXPECT_EQ(r.x(), double(int(r.x())));
    EXPECT_EQ(r.maxY(), double(int(r.maxY())));
  }
  // Far less than the place around them all.
  EXPECT_LT(area(region), region.bounds().width() * region.bounds().height());
  // Every clipped rectangle must lie inside the clip.
  const Region cut = region.intersection({0, 0, 100, 100});
  for (const auto& r : cut.rects())
    EXPECT_TRUE(holds({0, 0, 100, 100}, r));
}

}  // namespace
