/*
 * Keeps a short list of rectangles covering changed places: each added rectangle joins any kept
 * one whose union is no larger than the two apart, repeating until none fits, and past kMostRects
 * the pair whose join adds least area is joined and added again. bounds() and intersection() read
 * or rebuild that list.
 */
#include "platform/gfx/Region.h"

namespace gfx {

namespace {
double area(const Rect& r) {
  return r.isEmpty() ? 0 : r.width() * r.height();
}
}  // namespace

void Region::add(const Rect& rect) {
  Rect r = rect.standardized();
  if (r.isEmpty())
    return;
  // Joined with every kept one it fits with, again until none: a join may fit another.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects_.size(); ++i) {
      const Rect both = rects_[i].unionWith(r);
      // For example, kept (0,0,10,10) and new (5,0,10,10) have a union of area 150, which is no
      // more than 100 + 100, so they join.
      if (area(both) <= area(rects_[i]) + area(r)) {
        r = both;
        rects_.erase(rects_.begin() + std::ptrdiff_t(i));
        joined = true;
        break;
      }
    }
  }
  rects_.push_back(r);
  if (rects_.size() <= kMostRects)
    return;
  size_t bestA = 0, bestB = 1;
  double bestCost = -1;
  for (size_t a = 0; a < rects_.size(); ++a) {
    for (size_t b = a + 1; b < rects_.size(); ++b) {
      // The join loop leaves no kept pair that fits together, so each cost here is above zero.
      const double cost = area(rects_[a].unionWith(rects_[b])) - area(rects_[a]) - area(rects_[b]);
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestA = a;
        bestB = b;
      }
    }
  }
  const Rect joined = rects_[bestA].unionWith(rects_[bestB]);
  // bestB is always above bestA, so erasing it first leaves bestA's index valid.
  rects_.erase(rects_.begin() + std::ptrdiff_t(bestB));
  rects_.erase(rects_.begin() + std::ptrdiff_t(bestA));
  // Re-added rather than pushed, so the joined rectangle may absorb others and the count check
  // runs again.
  add(joined);
}

void Region::add(const Region& other) {
  for (const auto& r : other.rects_)
    add(r);
}

Rect Region::bounds() const {
  Rect all;
  for (const auto& r : rects_)
    all = all.isEmpty() ? r : all.unionWith(r);
  return all;
}

Region Region::intersection(const Rect& rect) const {
  Region out;
  for (const auto& r : rects_)
    out.add(r.intersection(rect));
  return out;
}

}  // namespace gfx
