/*
 * Runs the recognizer's state machine. The window feeds touch phases through handleTouches, which
 * drops them while disabled or finished, records new touches and passes each phase to a virtual
 * hook that subclasses override. Subclasses move the state with setState. A step out of Possible
 * into Began or Ended is first checked against the required-to-fail recognizer, the delegate and
 * the window's arbiter, and any of them can turn it into Failed. Entering Began, Changed, Ended or
 * Cancelled calls every target. fail and cancel let the window end a recognizer from outside, and
 * reset readies it for the next gesture.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/View.h"

namespace ui {

// A null action adds no target, so the first addTarget still gets id 1.
GestureRecognizer::GestureRecognizer(Action action) {
  if (action)
    addTarget(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

// Ids come from a counter that only rises, so removing one target never changes the id of another.
// Targets stay in the order added, which is the order sendActions calls them.
uint64_t GestureRecognizer::addTarget(Action action) {
  BASE_DCHECK_MAIN_THREAD();
  const uint64_t id = nextTarget_++;
  targets_.emplace_back(id, std::move(action));
  return id;
}

// Removes every entry with this id. An unknown or already removed id changes nothing.
void GestureRecognizer::removeTarget(uint64_t id) {
  BASE_DCHECK_MAIN_THREAD();
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [&](const auto& t) { return t.first == id; }),
                 targets_.end());
}

void GestureRecognizer::removeAllTargets() {
  BASE_DCHECK_MAIN_THREAD();
  targets_.clear();
}

void GestureRecognizer::setEnabled(bool enabled) {
  BASE_DCHECK_MAIN_THREAD();
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  // Disabling during Began or Changed moves to Cancelled, and the targets hear it once more.
  // Disabling in Possible leaves the state as it is.
  if (!enabled && isActive())
    cancel();
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
  BASE_DCHECK_MAIN_THREAD();
  // With no touches the answer is the default point. Otherwise positions are averaged: touches at
  // (0,0) and (10,20) give (5,10).
  if (touches_.empty())
    return {};
  double x = 0, y = 0;
  for (const auto& t : touches_) {
    const gfx::Point p = t->locationInView(view);
    x += p.x;
    y += p.y;
  }
  return {x / touches_.size(), y / touches_.size()};
}

bool GestureRecognizer::canRecognizeWith(GestureRecognizer& other) {
  BASE_DCHECK_MAIN_THREAD();
  // This recognizer's delegate is asked first, then the other's with the roles swapped. One yes is
  // enough, and with no delegates the answer is no.
  auto mine = delegate();
  if (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(*this, other))
    return true;
  auto theirs = other.delegate();
  return theirs && theirs->gestureRecognizerShouldRecognizeSimultaneously(other, *this);
}

void GestureRecognizer::handleTouches(TouchPhase phase,
                                      const Touches& touches,
                                      const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  if (!enabled_)
    return;
  // Failed and Cancelled take nothing until reset. After Ended, only a Began phase gets through.
  if (state_ == GestureState::Failed || state_ == GestureState::Cancelled ||
      (state_ == GestureState::Ended && phase != TouchPhase::Began)) {
    return;
  }
  // Keeps the recognizer alive through the hook even if a target or the window drops it. This
  // needs the recognizer to be owned by a shared_ptr.
  auto keep = shared_from_this();
  switch (phase) {
    case TouchPhase::Began:
      // A touch reported twice is counted once in the centroid. Ended and Cancelled phases do not
      // remove touches; they stay until reset.
      for (const auto& t : touches) {
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end())
          touches_.push_back(t);
      }
      touchesBegan(touches, event);
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      touchesMoved(touches, event);
      break;
    case TouchPhase::Ended:
      touchesEnded(touches, event);
      break;
    case TouchPhase::Cancelled:
      touchesCancelled(touches, event);
      break;
  }
}

// Virtual so subclasses can clear their own state as well.
void GestureRecognizer::reset() {
  BASE_DCHECK_MAIN_THREAD();
  state_ = GestureState::Possible;
  touches_.clear();
}

void GestureRecognizer::fail() {
  BASE_DCHECK_MAIN_THREAD();
  // Only a Possible recognizer moves to Failed. An active or finished one is left alone.
  if (state_ == GestureState::Possible)
    state_ = GestureState::Failed;
}

void GestureRecognizer::cancel() {
  BASE_DCHECK_MAIN_THREAD();
  // An active recognizer goes to Cancelled and tells its targets. A Possible one fails silently,
  // and any other state is unchanged.
  if (isActive()) {
    state_ = GestureState::Cancelled;
    sendActions();
  } else if (state_ == GestureState::Possible) {
    state_ = GestureState::Failed;
  }
}

void GestureRecognizer::setState(GestureState state) {
  // Only a move out of Possible into Began or Ended (kGestureRecognized) is checked. Example: a
  // tap that sets Ended while its required double tap is already Ended becomes Failed, and no
  // target runs.
  const bool starting = state_ == GestureState::Possible &&
                        (state == GestureState::Began || state == GestureState::Ended);
  if (starting) {
    if (auto required = requiredToFail_.lock()) {
      // The other recognizer is held weakly, and once it is gone there is no check. It blocks this
      // one in any state but Failed or Possible, so nothing waits for it to fail.
      if (required->state() != GestureState::Failed &&
          required->state() != GestureState::Possible) {
        state_ = GestureState::Failed;
        return;
      }
    }
    auto d = delegate();
    // A missing delegate or arbiter counts as yes. A no from either fails the gesture without
    // sending actions.
    if ((d && !d->gestureRecognizerShouldBegin(*this)) || (arbiter_ && !arbiter_(*this))) {
      state_ = GestureState::Failed;
      return;
    }
  }
  state_ = state;
  // Changed sends the actions each time it is set, even when already Changed.
  if (state == GestureState::Began || state == GestureState::Changed ||
      state == GestureState::Ended || state == GestureState::Cancelled) {
    sendActions();
  }
}

void GestureRecognizer::sendActions() {
  auto keep = shared_from_this();
  // Works on a copy, so a target may add or remove targets during the loop. Removed ones still run
  // this round, and added ones wait for the next.
  auto targets = targets_;
  for (auto& [id, action] : targets) {
    if (action)
      action(*this);
  }
}

void GestureRecognizer::touchesBegan(const Touches&, const Event&) {}
void GestureRecognizer::touchesMoved(const Touches&, const Event&) {}
void GestureRecognizer::touchesEnded(const Touches&, const Event&) {}
// By default a cancelled touch cancels an active gesture with actions, or fails a Possible one.
void GestureRecognizer::touchesCancelled(const Touches&, const Event&) {
  if (isActive())
    cancel();
  else
    fail();
}

}  // namespace ui
