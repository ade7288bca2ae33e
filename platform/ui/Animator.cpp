#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/FrameSource.h"

namespace ui {

struct Animator::Group {
  std::function<void(bool)> completion;
  int pending = 0;
  bool finished = true;
};

struct Animator::Segment {
  double start = 0;
  double end = 0;
  AnimationValue from;
  AnimationValue to;
  TimingFunction timing;
};

struct Animator::Track {
  View* view = nullptr;
  std::weak_ptr<View> weak;
  AnimatableProperty property = AnimatableProperty::Alpha;
  std::string key;  // empty for model animations
  std::vector<Segment> segments;
  double repeatCount = 0;
  bool autoreverses = false;
  bool blocksInteraction = false;
  bool dead = false;
  std::shared_ptr<Group> group;
};

struct Animator::Context {
  Params params;
  std::shared_ptr<Group> group;
  double startTime = 0;
  double keyStart = 0;  // relative part of a key frame being recorded
  double keyDuration = 1;
  bool disabled = false;
  std::vector<std::weak_ptr<View>> touched;
};

namespace {

// `views` with each view once, in any order: what a view's values mark does not depend on the
// others'. (A set of them cost a node for every moving view at every frame.)
std::vector<View*>& eachOnce(std::vector<View*>& views) {
  std::sort(views.begin(), views.end());
  views.erase(std::unique(views.begin(), views.end()), views.end());
  return views;
}

double now() {
  return base::Clock::current().monotonic();
}

AnimationValue lerp(const AnimationValue& a, const AnimationValue& b, double t) {
  AnimationValue out(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    const double from = i < a.size() ? a[i] : b[i];
    out[i] = from + (b[i] - from) * t;
  }
  return out;
}
}  // namespace

Animator& Animator::shared() {
  static Animator* animator = new Animator();
  return *animator;
}

Animator::Animator() = default;
Animator::~Animator() {
  if (endTick_)
    endTick_->invalidate();
}

Animator::Context* Animator::current() {
  return contexts_.empty() ? nullptr : &contexts_.back();
}

void Animator::run(const Params& params,
                   const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  auto group = std::make_shared<Group>();
  group->completion = std::move(completion);
  Context context;
  context.params = params;
  context.params.duration = std::max(0.0, params.duration);
  context.params.delay = std::max(0.0, params.delay);
  context.group = group;
  context.startTime = now() + context.params.delay;
  // Nothing to animate over no time: the changes simply happen.
  context.disabled = context.params.duration <= 0;
  contexts_.push_back(context);
  if (animations)
    animations();
  if (hasOption(params.options, AnimationOptions::LayoutSubviews)) {
    // Lay out what the block changed so the subviews' new frames animate along.
    const auto touched = contexts_.back().touched;
    for (const auto& weak : touched) {
      if (auto view = weak.lock())
        view->layoutIfNeeded();
    }
  }
  contexts_.pop_back();
  if (group->pending == 0 && group->completion) {
    // Nothing animates: completion still comes asynchronously, as callers expect.
    auto done = std::move(group->completion);
    base::RunLoop::main().post([done] { done(true); });
  }
}

void Animator::keyframe(double relativeStart,
                        double relativeDuration,
                        const std::function<void()>& animations) {
  BASE_DCHECK_MAIN_THREAD();
  Context* context = current();
  if (!context || !context->params.keyframes) {
    if (animations)
      animations();
    return;
  }
  const double savedStart = context->keyStart, savedDuration = context->keyDuration;
  context->keyStart = std::clamp(relativeStart, 0.0, 1.0);
  context->keyDuration = std::clamp(relativeDuration, 0.0, 1.0 - context->keyStart);
  if (animations)
    animations();
  context = current();
  context->keyStart = savedStart;
  context->keyDuration = savedDuration;
}

void Animator::runWithoutAnimation(const std::function<void()>& changes) {
  BASE_DCHECK_MAIN_THREAD();
  Context context;
  context.disabled = true;
  contexts_.push_back(context);
  if (changes)
    changes();
  contexts_.pop_back();
}

void Animator::propertyChanged(View& view,
                               AnimatableProperty property,
                               const AnimationValue& oldModel) {
  BASE_DCHECK_MAIN_THREAD();
  Context* context = current();
  Track* existing = modelTrack(view, property);
  if (!context || context->disabled) {
    // A plain change ends the animation that was heading elsewhere.
    if (existing) {
      endTrack(*existing, false, true);
      refreshPresentation(&view);
    }
    return;
  }
  const AnimationValue target = view.animationValue(property);
  if (context->params.keyframes && existing && existing->group == context->group) {
    Segment segment;
    segment.from = existing->segments.back().to;
    segment.to = target;
    segment.start = context->startTime + context->keyStart * context->params.duration;
    segment.end = segment.start + context->keyDuration * context->params.duration;
    segment.timing = context->params.timing;
    existing->segments.push_back(segment);
    std::stable_sort(existing->segments.begin(), existing->segments.end(),
                     [](const Segment& a, const Segment& b) { return a.start < b.start; });
    scheduleEndTick(segment.end);
    return;
  }
  AnimationValue from = oldModel;
  if (existing) {
    if (hasOption(context->params.options, AnimationOptions::BeginFromCurrentState)) {
      bool done = false;
      from = evaluate(*existing, now(), &done);
    }
    endTrack(*existing, false, true);
  }
  auto track = std::make_unique<Track>();
  track->view = &view;
  track->weak = view.weak_from_this();
  track->property = property;
  track->group = context->group;
  track->blocksInteraction =
      !hasOption(context->params.options, AnimationOptions::AllowUserInteraction);
  if (hasOption(context->params.options, AnimationOptions::Repeat))
    track->repeatCount = -1;
  track->autoreverses = hasOption(context->params.options, AnimationOptions::Autoreverse);
  Segment segment;
  segment.from = from;
  segment.to = target;
  const double part = context->params.keyframes ? context->keyDuration : 1.0;
  const double offset = context->params.keyframes ? context->keyStart : 0.0;
  segment.start = context->startTime + offset * context->params.duration;
  segment.end = segment.start + part * context->params.duration;
  segment.timing = context->params.timing;
  track->segments.push_back(segment);
  context->group->pending++;
  context->touched.push_back(view.weak_from_this());
  addTrack(std::move(track));
}

void Animator::addLayerAnimation(View& view,
                                 const std::string& key,
                                 const LayerAnimation& animation) {
  BASE_DCHECK_MAIN_THREAD();
  removeLayerAnimation(view, key);
  if (animation.values.size() < 2)
    return;
  auto group = std::make_shared<Group>();
  group->completion = animation.completion;
  group->pending = 1;
  auto track = std::make_unique<Track>();
  track->view = &view;
  track->weak = view.weak_from_this();
  track->property = animation.property;
  track->key = key.empty() ? std::string("animation") : key;
  track->repeatCount = animation.repeatCount;
  track->autoreverses = animation.autoreverses;
  track->group = group;
  const double start = now() + std::max(0.0, animation.beginDelay);
  const double duration = std::max(1e-6, animation.duration);
  const size_t n = animation.values.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    auto keyTime = [&](size_t k) {
      if (animation.keyTimes.size() == n)
        return std::clamp(animation.keyTimes[k], 0.0, 1.0);
      return static_cast<double>(k) / static_cast<double>(n - 1);
    };
    Segment segment;
    segment.from = animation.values[i];
    segment.to = animation.values[i + 1];
    segment.start = start + keyTime(i) * duration;
    segment.end = start + keyTime(i + 1) * duration;
    segment.timing = animation.timing;
    track->segments.push_back(segment);
  }
  addTrack(std::move(track));
}

void Animator::removeLayerAnimation(View& view, const std::string& key) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto it = live_.find(&view); it != live_.end()) {
    // Ending a track takes it out of the list, so go over a copy.
    const std::vector<Track*> tracks = it->second;
    for (Track* track : tracks) {
      if (!track->key.empty() && track->key == key)
        endTrack(*track, false, true);
    }
  }
  refreshPresentation(&view);
}

void Animator::removeAll(View& view) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto it = live_.find(&view); it != live_.end()) {
    const std::vector<Track*> tracks = std::move(it->second);
    live_.erase(it);
    for (Track* track : tracks)
      endTrack(*track, false, true);
  }
  refreshPresentation(&view);
}

void Animator::viewDestroyed(View* view) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = live_.find(view);
  if (it == live_.end())
    return;
  // Gone from the list before anything else: a view made later at the same address starts clean.
  const std::vector<Track*> tracks = std::move(it->second);
  live_.erase(it);
  for (Track* track : tracks) {
    track->view = nullptr;
    endTrack(*track, false, true);
  }
}

bool Animator::isAnimating(const View& view) const {
  BASE_DCHECK_MAIN_THREAD();
  return live_.count(&view) != 0;
}

std::vector<std::string> Animator::keys(const View& view) const {
  BASE_DCHECK_MAIN_THREAD();
  std::vector<std::string> out;
  if (auto it = live_.find(&view); it != live_.end()) {
    for (const Track* track : it->second) {
      if (!track->key.empty())
        out.push_back(track->key);
    }
  }
  return out;
}

size_t Animator::runningCount() const {
  BASE_DCHECK_MAIN_THREAD();
  return static_cast<size_t>(
      std::count_if(tracks_.begin(), tracks_.end(), [](const auto& t) { return !t->dead; }));
}

bool Animator::isDisplayLinkRunning() const {
  BASE_DCHECK_MAIN_THREAD();
  return link_ && !link_->isPaused();
}

Animator::Track* Animator::modelTrack(const View& view, AnimatableProperty property) const {
  auto it = live_.find(&view);
  if (it == live_.end())
    return nullptr;
  // At most one: a new model animation of a property ends the one before it.
  for (Track* track : it->second) {
    if (track->property == property && track->key.empty())
      return track;
  }
  return nullptr;
}

void Animator::addTrack(std::unique_ptr<Track> track) {
  if (track->blocksInteraction && track->view)
    track->view->animationsBlockingInteraction()++;
  if (const double end = endOf(*track); std::isfinite(end))
    scheduleEndTick(end);
  View* view = track->view;
  live_[view].push_back(track.get());
  tracks_.push_back(std::move(track));
  refreshPresentation(view);
  if (!FrameSource::isInstalled())
    return;
  if (!link_) {
    link_ = DisplayLink::make([this](DisplayLink&) { tick(); });
  }
  link_->start();
}

void Animator::frameSourceChanged() {
  BASE_DCHECK_MAIN_THREAD();
  if (!FrameSource::isInstalled()) {
    if (link_)
      link_->setPaused(true);
    return;
  }
  // What ran unticked is brought to the present before frames take over.
  tick();
  if (!tracks_.empty()) {
    if (!link_)
      link_ = DisplayLink::make([this](DisplayLink&) { tick(); });
    link_->start();
  }
}

void Animator::catchUp() {
  BASE_DCHECK_MAIN_THREAD();
  if (FrameSource::isInstalled())
    return;
  // Presentation values only: ending tracks and running completions stay with the end ticks,
  // so a picture drawn in the middle of other work never runs a completion inside it.
  std::vector<View*> views;
  views.reserve(tracks_.size());
  for (const auto& track : tracks_) {
    if (!track->dead && !track->weak.expired() && track->view)
      views.push_back(track->view);
  }
  for (View* view : eachOnce(views))
    refreshPresentation(view);
}

void Animator::endTrack(Track& track, bool finished, bool deferCompletion) {
  if (track.dead)
    return;
  track.dead = true;
  if (auto it = live_.find(track.view); it != live_.end()) {
    auto& tracks = it->second;
    // Erase, not swap with the last: the order decides which track paints over which.
    if (auto at = std::find(tracks.begin(), tracks.end(), &track); at != tracks.end())
      tracks.erase(at);
    if (tracks.empty())
      live_.erase(it);
  }
  if (track.blocksInteraction && track.view)
    track.view->animationsBlockingInteraction()--;
  auto group = track.group;
  if (!group)
    return;
  if (!finished)
    group->finished = false;
  if (--group->pending > 0 || !group->completion)
    return;
  auto completion = std::move(group->completion);
  group->completion = nullptr;
  const bool result = group->finished;
  if (deferCompletion) {
    base::RunLoop::main().post([completion, result] { completion(result); });
  } else {
    dueCompletions_.emplace_back(std::move(completion), result);
  }
}

AnimationValue Animator::evaluate(const Track& track, double at, bool* done) const {
  const auto& segs = track.segments;
  const double first = segs.front().start;
  double last = first;
  for (const auto& s : segs)
    last = std::max(last, s.end);
  const double length = last - first;
  double time = at;
  *done = false;
  if (track.repeatCount != 0 || track.autoreverses) {
    const double cycle = length * (track.autoreverses ? 2 : 1);
    const bool forever = track.repeatCount < 0;
    const double total = cycle * (track.repeatCount + 1);
    double local = at - first;
    if (local <= 0)
      return segs.front().from;
    if (!forever && local >= total - 1e-9) {
      *done = true;
      return track.autoreverses ? segs.front().from : segs.back().to;
    }
    if (cycle <= 0)
      return segs.back().to;
    local = std::fmod(local, cycle);
    if (track.autoreverses && local > length)
      local = cycle - local;
    time = first + local;
  } else if (at >= last - 1e-9) {
    *done = true;
    time = last;
  }
  const Segment* active = nullptr;
  for (const auto& s : segs) {
    if (s.start <= time + 1e-12)
      active = &s;
  }
  if (!active)
    return segs.front().from;
  if (time >= active->end || active->end <= active->start)
    return active->to;
  const double t = (time - active->start) / (active->end - active->start);
  return lerp(active->from, active->to, active->timing.valueAt(t));
}

void Animator::scheduleEndTick(double at) {
  // Where the frame source ticks the links, the link runs as long as anything animates and its
  // next frame ends what ended before it, as a display's refresh does: nothing wakes in between.
  if (const auto source = FrameSource::installed(); source && source->ticksLinks())
    return;
  // One end tick is booked at a time, at the earliest end in flight; each tick books the next.
  // A crowd of animations ending at scattered moments then wakes the loop once per end still
  // to come, not once per track booked. A booking made on another clock counts for nothing.
  const bool booked = endTick_ && endTick_->isValid() && endTickClock_ == &base::Clock::current();
  if (booked && endTick_->fireTime() <= at)
    return;
  if (endTick_)
    endTick_->invalidate();
  endTickClock_ = &base::Clock::current();
  endTick_ = base::Timer::scheduled(
      std::max(0.0, at - now()), false, [this](base::Timer&) { tick(); },
      base::RunLoopMode::Common);
}

double Animator::endOf(const Track& track) {
  if (track.repeatCount < 0)
    return std::numeric_limits<double>::infinity();
  const double first = track.segments.front().start;
  double last = first;
  for (const auto& s : track.segments)
    last = std::max(last, s.end);
  return first + (last - first) * (track.autoreverses ? 2 : 1) * (track.repeatCount + 1);
}

void Animator::refreshPresentation(View* view) {
  if (!view)
    return;
  std::array<bool, kAnimatablePropertyCount> seen{};
  const double t = now();
  if (auto it = live_.find(view); it != live_.end()) {
    for (const Track* track : it->second) {
      bool done = false;
      view->setPresentationOverride(track->property, evaluate(*track, t, &done));
      seen[static_cast<size_t>(track->property)] = true;
    }
  }
  for (size_t i = 0; i < kAnimatablePropertyCount; ++i) {
    if (!seen[i])
      view->setPresentationOverride(static_cast<AnimatableProperty>(i), std::nullopt);
  }
}

void Animator::tick() {
  BASE_DCHECK_MAIN_THREAD();
  const double t = now();
  std::vector<View*> views;
  views.reserve(tracks_.size());
  // Index loop: a view released while we work removes nothing, it only marks tracks dead.
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& track = *tracks_[i];
    if (track.dead)
      continue;
    if (track.weak.expired() || !track.view) {
      endTrack(track, false, false);
      continue;
    }
    // Ended by the same measure the end tick is booked with, so a booked tick always ends
    // what it was booked for and never books itself again for the same moment. The values
    // themselves are taken once, by the views below.
    if (t >= endOf(track) - 1e-9)
      endTrack(track, true, false);
    views.push_back(track.view);
  }
  for (View* view : eachOnce(views))
    refreshPresentation(view);
  tracks_.erase(
      std::remove_if(tracks_.begin(), tracks_.end(), [](const auto& track) { return track->dead; }),
      tracks_.end());
  double nextEnd = std::numeric_limits<double>::infinity();
  for (const auto& track : tracks_)
    nextEnd = std::min(nextEnd, endOf(*track));
  if (std::isfinite(nextEnd))
    scheduleEndTick(nextEnd);
  if (tracks_.empty() && link_)
    link_->setPaused(true);
  auto completions = std::move(dueCompletions_);
  dueCompletions_.clear();
  for (auto& [completion, finished] : completions)
    completion(finished);
}

}  // namespace ui
