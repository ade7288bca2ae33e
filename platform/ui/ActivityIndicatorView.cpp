/*
 * Draws a twelve-spoke spinner and drives it with a repeating timer on the main loop.
 * startAnimating books a timer that advances step_ twelve times a second and asks for a redraw.
 * draw fades each spoke by how many steps it lags behind step_. A live timer is what "animating"
 * means, so stopAnimating and the destructor invalidate it. Visibility follows hidesWhenStopped_
 * only while the view is stopped.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/gfx/Canvas.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : style_(style),
      color_(style == ActivityIndicatorViewStyle::Gray ? gfx::Color::grayColor()
                                                       : gfx::Color::whiteColor()) {
  // The starting size comes from the style: 37×37 for WhiteLarge, 20×20 otherwise.
  const gfx::Size s = sizeThatFits({});
  setBounds({0, 0, s.width, s.height});
  setUserInteractionEnabled(false);
  View::setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_)
    timer_->invalidate();
}

void ActivityIndicatorView::startAnimating() {
  BASE_DCHECK_MAIN_THREAD();
  if (timer_)
    return;
  setHidden(false);
  // Held weakly so the timer never keeps the view alive; once the view is gone the timer
  // invalidates itself.
  std::weak_ptr<View> weak = weak_from_this();
  timer_ = base::Timer::scheduled(
      1.0 / 12, true,
      [weak](base::Timer& t) {
        auto self = std::static_pointer_cast<ActivityIndicatorView>(weak.lock());
        if (!self) {
          t.invalidate();
          return;
        }
        self->step_ = (self->step_ + 1) % 12;
        self->setNeedsDisplay();
      },
      base::RunLoopMode::Common);
}

void ActivityIndicatorView::stopAnimating() {
  BASE_DCHECK_MAIN_THREAD();
  if (timer_)
    timer_->invalidate();
  timer_.reset();
  if (hidesWhenStopped_)
    setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  BASE_DCHECK_MAIN_THREAD();
  hidesWhenStopped_ = hides;
  // While animating the setting is only stored; stopAnimating applies it.
  if (!timer_)
    setHidden(hides);
}

void ActivityIndicatorView::setColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  color_ = color;
  setNeedsDisplay();
}

gfx::Size ActivityIndicatorView::sizeThatFits(gfx::Size) const {
  BASE_DCHECK_MAIN_THREAD();
  return style_ == ActivityIndicatorViewStyle::WhiteLarge ? gfx::Size{37, 37} : gfx::Size{20, 20};
}

void ActivityIndicatorView::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = bounds();
  const double r = std::min(b.width(), b.height()) / 2;
  const gfx::Point c = b.center();
  canvas.setLineCap(gfx::LineCap::Round);
  // For a 20×20 view, r is 10, the lines are 2 wide and each spoke runs from 5 to 9 out from the
  // centre.
  canvas.setLineWidth(r / 5);
  for (int i = 0; i < 12; ++i) {
    // Spoke 0 points straight up and each next spoke is 30° further on.
    const double angle = i * std::numbers::pi / 6 - std::numbers::pi / 2;
    // Age is how many steps a spoke lags. At step 3, spoke 3 has age 0 and full alpha, while spoke
    // 4 has age 11 and keeps 3/14 of it; dividing by 14, not 12, keeps even the oldest spoke
    // faintly visible.
    const int age = (step_ - i + 12) % 12;
    canvas.setStrokeColor(color_.withAlpha(color_.alpha() * (1.0 - age / 14.0)));
    canvas.strokeLine({c.x + std::cos(angle) * r * 0.5, c.y + std::sin(angle) * r * 0.5},
                      {c.x + std::cos(angle) * r * 0.9, c.y + std::sin(angle) * r * 0.9});
  }
}

}  // namespace ui
