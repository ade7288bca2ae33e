/*
 * Moves a slide-in panel between a hidden frame and a shown frame inside its host. Both frames are
 * recomputed on each call from the subclass's fractions and type and the host's current bounds.
 * showFromView and removeFromViewWithProgress either set the panel part of the way, following a
 * drag, or animate the rest of the way. They share progress_ (how far the panel is shown) and
 * inAnimate_. The removal's completion detaches the panel only if no show has since set progress_
 * back above 0.
 */
#include "room_panels/ZunoPlayerComponent.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"

namespace {

// Linear blend of two frames: t = 0 gives a, t = 1 gives b, and t = 0.5 gives the midpoint of each
// edge and size.
gfx::Rect lerp(const gfx::Rect& a, const gfx::Rect& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return {mix(a.origin.x, b.origin.x), mix(a.origin.y, b.origin.y), mix(a.size.width, b.size.width),
          mix(a.size.height, b.size.height)};
}

}  // namespace

ZunoPlayerComponent::ZunoPlayerComponent() {
  setClipsToBounds(true);
}

// The hidden frame collapses along the entering edge. For example, a bottom panel in an 800 pt
// host with y offset 0 and height fraction 0.4 hides as {x0, 320, w, 0}.
gfx::Rect ZunoPlayerComponent::hiddenFrame(gfx::Size host) const {
  const double x0 = host.width * startXOffsetPercentage();
  const double y0 = host.height * startYOfssetPercentage();
  const double w = host.width * widthPercentage();
  const double h = host.height * heightPercentage();
  switch (type()) {
    case kDirectionRight:
      return {x0, y0, 0, h};
    case kDirectionBottom:
      return {x0, y0 + h, w, 0};
    default:
      return {x0, y0, w, h};
  }
}

// A right panel ignores its offsets and sits flush with the host's right edge at the top: 0.3 of
// an 800 pt host gives x = 560, width 240. A bottom panel sits flush with the host's bottom.
gfx::Rect ZunoPlayerComponent::shownFrame(gfx::Size host) const {
  const double x0 = host.width * startXOffsetPercentage();
  const double y0 = host.height * startYOfssetPercentage();
  const double w = host.width * widthPercentage();
  const double h = host.height * heightPercentage();
  switch (type()) {
    case kDirectionRight:
      return {host.width - w, 0, w, h};
    case kDirectionBottom:
      return {x0, host.height - h, w, h};
    default:
      return {x0, y0, w, h};
  }
}

void ZunoPlayerComponent::showFromView(const std::shared_ptr<ui::View>& host,
                                       double progress,
                                       bool isAuto) {
  BASE_DCHECK_MAIN_THREAD();
  if (!host)
    return;
  // A drag's progress is clamped to 0..1, and NaN or infinity counts as 0. An automatic show
  // always goes all the way.
  const double p = isAuto ? 1.0 : std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
  isShow_ = true;
  const auto hostSize = host->bounds().size;
  const auto hidden = hiddenFrame(hostSize);
  const auto shown = shownFrame(hostSize);
  // Opacity grows from 0.6 when hidden to 1 when fully shown.
  setAlpha(0.6 + 0.4 * p);
  // The panel is attached to the host only once, so repeated drag updates do not re-add it.
  if (superview() != host)
    host->addSubview(shared_from_this());
  if (!isAuto) {
    setFrame(lerp(hidden, shown, p));
    progress_ = p;
    return;
  }
  inAnimate_ = true;
  // Starting from fully hidden, the panel first snaps to the hidden frame so the slide begins at
  // the edge. After a partial drag it continues from where it stands.
  if (progress_ == 0.0) {
    setFrame(hidden);
    layoutIfNeeded();
  }
  auto self = std::static_pointer_cast<ZunoPlayerComponent>(shared_from_this());
  // The duration covers only the remaining distance: a speed of 0.5 with progress 0.25 animates
  // for 0.375 s.
  ui::View::animate(
      animationSpeed() * (1 - progress_),
      [self, shown] {
        self->setAlpha(1.0);
        self->setFrame(shown);
        self->layoutIfNeeded();
      },
      [self](bool) { self->inAnimate_ = false; });
  // Progress is set as soon as the animation starts, so a removal begun mid-slide sees the panel
  // as shown.
  progress_ = 1.0;
}

void ZunoPlayerComponent::removeFromViewWithProgress(double progress, bool isAuto) {
  BASE_DCHECK_MAIN_THREAD();
  auto host = superview();
  // With no host there is nothing to move, and the panel counts as hidden.
  if (!host) {
    progress_ = 0.0;
    return;
  }
  double q = 1.0;
  if (!isAuto)
    q = std::clamp(std::isfinite(progress) ? std::abs(progress) : 1.0, 0.005, 1.0);
  const auto hostSize = host->bounds().size;
  const auto hidden = hiddenFrame(hostSize);
  const auto shown = shownFrame(hostSize);
  if (!isAuto) {
    // Opacity falls from 1 to 0.6 as the panel slides out.
    setAlpha(1 - 0.4 * q);
    setFrame(lerp(shown, hidden, q));
    // A dragged removal detaches only when complete and no animation is running. The running
    // animation's completion decides otherwise.
    if (q == 1.0 && !inAnimate_)
      removeFromSuperview();
    progress_ = 1 - q;
    return;
  }
  inAnimate_ = true;
  auto self = std::static_pointer_cast<ZunoPlayerComponent>(shared_from_this());
  // Only the fade type ends fully transparent; others end at 0.6.
  const double fade = type() == kDirectionFade ? 0.0 : 0.6;
  ui::View::animate(
      animationSpeed() * progress_,
      [self, hidden, fade] {
        self->setAlpha(fade);
        self->setFrame(hidden);
        self->layoutIfNeeded();
      },
      [self](bool) {
        self->inAnimate_ = false;
        // A show that started during the removal keeps the panel.
        if (self->progress_ == 0.0)
          self->removeFromSuperview();
      });
  // An automatic removal has q = 1, so progress is 0 before the animation ends. A show during the
  // animation sets it back to 1, and the completion then keeps the panel.
  progress_ = 1 - q;
}
