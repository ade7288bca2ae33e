/*
 * Implements target-action for controls and the touch tracking that drives it. Each touch callback
 * moves the highlighted and touch-inside flags from the first touch of its batch, calls the
 * overridable tracking hooks, and then fires control events through sendActionsForControlEvents,
 * which runs every matching action. A touch runs began, then any number of moved, then ended or
 * cancelled, and the hooks see that same order. Public entry points check that they run on the
 * main thread.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"

namespace ui {

uint64_t Control::addTarget(const void* owner, Action action, uint32_t events) {
  BASE_DCHECK_MAIN_THREAD();
  // Ids start at 1 and only grow, so no id is reused within one control.
  const uint64_t id = nextId_++;
  targets_.push_back({id, owner, std::move(action), events});
  return id;
}

void Control::removeTarget(const void* owner, uint32_t events) {
  BASE_DCHECK_MAIN_THREAD();
  // A null owner matches every target, including those added through addAction. Only the named
  // event bits are cleared: a target on TouchDown | TouchUpInside that loses TouchDown keeps
  // firing on TouchUpInside.
  for (auto& t : targets_) {
    if (owner == nullptr || t.owner == owner)
      t.events &= ~events;
  }
  // Targets left with no events are dropped.
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [](const Target& t) { return t.events == 0; }),
                 targets_.end());
}

void Control::removeAction(uint64_t id) {
  BASE_DCHECK_MAIN_THREAD();
  targets_.erase(
      std::remove_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.id == id; }),
      targets_.end());
}

uint32_t Control::allControlEvents() const {
  BASE_DCHECK_MAIN_THREAD();
  uint32_t all = 0;
  for (const auto& t : targets_)
    all |= t.events;
  return all;
}

void Control::sendActionsForControlEvents(uint32_t events) {
  BASE_DCHECK_MAIN_THREAD();
  // With no owning shared_ptr, shared_from_this would throw, so a control not held by one sends
  // nothing.
  if (weak_from_this().expired())
    return;
  // Holds the control alive even if an action drops the last outside reference.
  auto keep = shared_from_this();
  // A copy: an action may add or remove targets.
  const auto targets = targets_;
  // Bits go from lowest to highest, and for each bit every matching target runs in the order it
  // was added. A target listening to two of the sent bits therefore runs once per bit. The loop
  // ends when the bit shifts past bit 31 to zero.
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(events & bit))
      continue;
    for (const auto& t : targets) {
      if ((t.events & bit) && t.action)
        t.action(*this, bit);
    }
  }
}

void Control::setEnabled(bool enabled) {
  BASE_DCHECK_MAIN_THREAD();
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  // Disabling clears the highlight directly rather than through setHighlighted, so one
  // stateDidChange covers both changes.
  if (!enabled)
    highlighted_ = false;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  BASE_DCHECK_MAIN_THREAD();
  if (selected == selected_)
    return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  BASE_DCHECK_MAIN_THREAD();
  if (highlighted == highlighted_)
    return;
  highlighted_ = highlighted;
  stateDidChange();
}

uint32_t Control::state() const {
  BASE_DCHECK_MAIN_THREAD();
  uint32_t s = ControlStateNormal;
  if (highlighted_)
    s |= ControlStateHighlighted;
  if (!enabled_)
    s |= ControlStateDisabled;
  if (selected_)
    s |= ControlStateSelected;
  return s;
}

bool Control::isInsideWithSlop(gfx::Point local) const {
  // The bounds are inset by -kTouchSlop on each side, growing them. The finger may stray that far
  // outside before it counts as outside.
  return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(local);
}

bool Control::beginTracking(const Touch&, const Event&) {
  return true;
}
bool Control::continueTracking(const Touch&, const Event&) {
  return true;
}
void Control::endTracking(const Touch&, const Event&) {}
void Control::cancelTracking(const Event&) {}

void Control::touchesBegan(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  // A disabled control passes its touches up the responder chain.
  if (!enabled_) {
    View::touchesBegan(touches, event);
    return;
  }
  if (touches.empty())
    return;
  auto keep = shared_from_this();
  const Touch& touch = *touches.front();
  touchInside_ = true;
  setHighlighted(true);
  // A false answer leaves tracking_ off for the rest of this touch, because touchesMoved calls
  // continueTracking only while it is on.
  tracking_ = beginTracking(touch, event);
  // A tap count above 1 also sends TouchDownRepeat, after the TouchDown actions have run.
  sendActionsForControlEvents(touch.tapCount() > 1
                                  ? (ControlEventTouchDown | ControlEventTouchDownRepeat)
                                  : ControlEventTouchDown);
}

void Control::touchesMoved(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  // A disabled control passes its touches up the responder chain.
  if (!enabled_) {
    View::touchesMoved(touches, event);
    return;
  }
  if (touches.empty())
    return;
  auto keep = shared_from_this();
  const Touch& touch = *touches.front();
  const bool inside = isInsideWithSlop(touch.locationInView(this));
  const bool wasInside = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  if (tracking_)
    tracking_ = continueTracking(touch, event);
  // Each move sends exactly one of DragInside or DragOutside. It adds DragEnter or DragExit when
  // the side changed since the last report.
  uint32_t events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
  if (inside && !wasInside)
    events |= ControlEventTouchDragEnter;
  if (!inside && wasInside)
    events |= ControlEventTouchDragExit;
  sendActionsForControlEvents(events);
}

void Control::touchesEnded(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  // A disabled control passes its touches up the responder chain.
  if (!enabled_) {
    View::touchesEnded(touches, event);
    return;
  }
  if (touches.empty())
    return;
  auto keep = shared_from_this();
  const Touch& touch = *touches.front();
  const bool inside = isInsideWithSlop(touch.locationInView(this));
  touchInside_ = inside;
  // endTracking runs only if the hooks never stopped tracking. The highlight is cleared before the
  // TouchUp actions run, so they see the control unhighlighted.
  if (tracking_)
    endTracking(touch, event);
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
  // Reset only after sending, so actions can still read isTouchInside for the lift.
  touchInside_ = false;
}

// Unlike the other touch callbacks, this one has no enabled check and always sends TouchCancel.
void Control::touchesCancelled(const Touches&, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  if (tracking_)
    cancelTracking(event);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace ui
