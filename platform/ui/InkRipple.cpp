/*
 * Sizes a disc from its host's farthest corner and grows it by animating its transform from nearly
 * nothing to the identity; run uses coveringRadius for that size.
 */
#include "platform/ui/InkRipple.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"

namespace ui {

double InkRipple::coveringRadius(const gfx::Rect& bounds, gfx::Point origin) {
  double r = 0;
  // E.g. bounds 0,0,100,50 and origin (10,10): the corners lie 14.1, 90.6, 41.2 and 98.5 away, so
  // r is 98.5.
  for (gfx::Point corner :
       {gfx::Point{bounds.minX(), bounds.minY()}, gfx::Point{bounds.maxX(), bounds.minY()},
        gfx::Point{bounds.minX(), bounds.maxY()}, gfx::Point{bounds.maxX(), bounds.maxY()}})
    r = std::max(r, std::hypot(corner.x - origin.x, corner.y - origin.y));
  return r;
}

std::shared_ptr<InkRipple> InkRipple::run(View& host,
                                          gfx::Point origin,
                                          gfx::Color color,
                                          double duration,
                                          std::function<void()> completion) {
  BASE_DCHECK_MAIN_THREAD();
  auto disc = std::make_shared<InkRipple>();
  // At least 1, so a zero-sized host still gets a disc with a nonzero frame and corner radius.
  const double r = std::max(1.0, coveringRadius(host.bounds(), origin));
  // A square of side 2r centred on the origin, which the corner radius r rounds into a circle.
  disc->setFrame({origin.x - r, origin.y - r, 2 * r, 2 * r});
  disc->setCornerRadius(r);
  disc->setClipsToBounds(true);
  disc->setBackgroundColor(color);
  disc->setUserInteractionEnabled(false);
  // Starts at a thousandth of its size; the animation below brings it to full size.
  disc->setTransform(gfx::AffineTransform::scale(0.001, 0.001));
  host.setClipsToBounds(true);
  host.addSubview(disc);
  // A negative duration becomes 0; the finished flag is ignored and completion runs if set.
  View::animate(
      std::max(0.0, duration), [disc] { disc->setTransform(gfx::AffineTransform::identity()); },
      [completion = std::move(completion)](bool) {
        if (completion)
          completion();
      });
  return disc;
}

}  // namespace ui
