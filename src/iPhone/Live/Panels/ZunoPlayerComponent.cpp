/*
 * Computes a panel's hidden and shown frames from its fraction answers and the host's bounds, then
 * either sets an interpolated frame directly (a manual progress) or animates between the two
 * (isAuto). progress_ records how far the panel is shown and scales the remaining animation time,
 * while generation_ lets an animation's completion tell whether a newer show or removal has
 * started since.
 */
#include "iPhone/Live/Panels/ZunoPlayerComponent.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

namespace {

constexpr uint64_t kDirectionLeft = 1;
constexpr uint64_t kDirectionTop = 2;

}  // namespace

ZunoPlayerComponent::ZunoPlayerComponent() {
  setClipsToBounds(true);
}

// Example: a host of 400 x 800 with x 0.25, y 0.1, width 0.5, height 0.5 and kDirectionRight gives
// hidden {100, 80, 0, 400} and shown {200, 0, 200, 400}, so the panel sits flush with the right
// edge and grows from zero width.
ZunoPlayerComponent::Frames ZunoPlayerComponent::framesIn(const gfx::Rect& hostBounds) const {
  const double W = hostBounds.width();
  const double H = hostBounds.height();
  const double x0 = W * startXOffsetPercentage();
  const double y0 = H * startYOfssetPercentage();
  const double w = W * widthPercentage();
  const double h = H * heightPercentage();
  switch (type()) {
    case kDirectionRight:
      return {{x0, y0, 0, h}, {W - w, 0, w, h}};
    case kDirectionBottom:
      return {{x0, y0 + h, w, 0}, {x0, H - h, w, h}};
    case kDirectionLeft:
      return {{0, y0, 0, h}, {0, y0, w, h}};
    case kDirectionTop:
      return {{x0, 0, w, 0}, {x0, 0, w, h}};
    // Any other type, including the base's 0 and kDirectionFade, gives two equal frames, so only
    // the alpha changes.
    default:
      return {{x0, y0, w, h}, {x0, y0, w, h}};
  }
}

// A linear blend per component: t 0 gives `from`, t 1 gives `to`, t 0.5 the midpoint.
gfx::Rect ZunoPlayerComponent::interpolate(const gfx::Rect& from, const gfx::Rect& to, double t) {
  auto mix = [t](double a, double b) { return a + t * (b - a); };
  return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
          mix(from.height(), to.height())};
}

void ZunoPlayerComponent::showFromView(const std::shared_ptr<ui::View>& host,
                                       double progress,
                                       bool isAuto) {
  BASE_DCHECK_MAIN_THREAD();
  if (!host)
    return;
  // A manual progress that is NaN or infinite counts as 0 and is then held in [0, 1]; 1.7 becomes
  // 1.
  const double p = isAuto ? 1.0 : std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
  isShow_ = true;
  const Frames frames = framesIn(host->bounds());
  // Alpha runs from 0.6 at p 0 to 1.0 at p 1; p 0.5 gives 0.8.
  setAlpha(0.6 + 0.4 * p);
  if (superview() != host)
    host->addSubview(shared_from_this());
  // Bumping the generation here makes a pending removal's completion skip its detach.
  ++generation_;

  if (!isAuto) {
    setFrame(interpolate(frames.hidden, frames.shown, p));
    layoutIfNeeded();
    progress_ = p;
    return;
  }

  inAnimate_ = true;
  // Only a fully hidden panel is first placed at its hidden frame; a partly shown one animates on
  // from where it is.
  if (progress_ == 0.0) {
    setFrame(frames.hidden);
    layoutIfNeeded();
  }
  const uint64_t generation = generation_;
  std::weak_ptr<ZunoPlayerComponent> weak =
      std::static_pointer_cast<ZunoPlayerComponent>(shared_from_this());
  // The duration is the unshown share of the slide time: with 0.5 s and progress_ 0.4 the slide
  // takes 0.3 s.
  ui::View::animate(
      animationSpeed() * (1.0 - progress_), 0, ui::AnimationOptions::None,
      [this, &frames] {
        setAlpha(1.0);
        setFrame(frames.shown);
        layoutIfNeeded();
      },
      base::bindWeak(weak, [generation](ZunoPlayerComponent& self, bool) {
        if (self.generation_ == generation)
          self.inAnimate_ = false;
      }));
  // progress_ is set before the animation ends, so a removal started mid-slide uses the full slide
  // time.
  progress_ = 1.0;
}

void ZunoPlayerComponent::removeFromViewWithProgress(double progress, bool isAuto) {
  BASE_DCHECK_MAIN_THREAD();
  auto host = superview();
  if (!host) {
    progress_ = 0.0;
    return;
  }
  // For a removal a non-finite progress counts as 1 and the sign is dropped, then the value is
  // held in [0.005, 1]; -0.3 becomes 0.3 and 0 becomes 0.005.
  const double q =
      isAuto ? 1.0
             : std::clamp(std::fabs(std::isfinite(progress) ? progress : 1.0), 0.005, 1.0);
  const Frames frames = framesIn(host->bounds());
  ++generation_;

  if (!isAuto) {
    setAlpha(1.0 - 0.4 * q);
    setFrame(interpolate(frames.shown, frames.hidden, q));
    // A manual full removal detaches only when no automatic animation is marked running; otherwise
    // the panel stays attached at its hidden frame.
    if (q == 1.0 && !inAnimate_)
      removeFromSuperview();
    progress_ = 1.0 - q;
    return;
  }

  inAnimate_ = true;
  const uint64_t generation = generation_;
  // Only kDirectionFade ends fully transparent; every other type ends at alpha 0.6 on its hidden
  // frame.
  const double endAlpha = type() == kDirectionFade ? 0.0 : 0.6;
  std::weak_ptr<ZunoPlayerComponent> weak =
      std::static_pointer_cast<ZunoPlayerComponent>(shared_from_this());
  // The removal time scales with how much is shown: progress_ 1 takes the full slide time,
  // progress_ 0 takes none.
  ui::View::animate(
      animationSpeed() * progress_, 0, ui::AnimationOptions::None,
      [this, &frames, endAlpha] {
        setAlpha(endAlpha);
        setFrame(frames.hidden);
        layoutIfNeeded();
      },
      base::bindWeak(weak, [generation](ZunoPlayerComponent& self, bool) {
        // A show (or another removal) that started meanwhile owns the panel now.
        if (self.generation_ != generation)
          return;
        self.inAnimate_ = false;
        self.removeFromSuperview();
      }));
  // With isAuto q is 1, so progress_ becomes 0 at once.
  progress_ = 1.0 - q;
}
