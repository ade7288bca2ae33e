/*
 * Declares Control: bit-flag control events and states, the target-action registry, and the hooks
 * a subclass overrides to react to tracking and state changes.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum ControlEvent : uint32_t {
  ControlEventTouchDown = 1 << 0,
  ControlEventTouchDownRepeat = 1 << 1,
  ControlEventTouchDragInside = 1 << 2,
  ControlEventTouchDragOutside = 1 << 3,
  ControlEventTouchDragEnter = 1 << 4,
  ControlEventTouchDragExit = 1 << 5,
  ControlEventTouchUpInside = 1 << 6,
  ControlEventTouchUpOutside = 1 << 7,
  ControlEventTouchCancel = 1 << 8,
  ControlEventValueChanged = 1 << 12,
  ControlEventEditingDidBegin = 1 << 16,
  ControlEventEditingChanged = 1 << 17,
  ControlEventEditingDidEnd = 1 << 18,
  ControlEventEditingDidEndOnExit = 1 << 19,
  // AllTouchEvents covers bits 0 to 11, so ValueChanged at bit 12 lies outside it.
  // AllEditingEvents covers bits 16 to 19.
  ControlEventAllTouchEvents = 0x00000FFF,
  ControlEventAllEditingEvents = 0x000F0000,
  ControlEventAllEvents = 0xFFFFFFFF,
};

enum ControlState : uint32_t {
  // Normal is no bits set, so state() equals ControlStateNormal only when the control is enabled,
  // unselected and unhighlighted.
  ControlStateNormal = 0,
  ControlStateHighlighted = 1 << 0,
  ControlStateDisabled = 1 << 1,
  ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that tracks a touch and sends actions for control events (target-action). The
// highlighted state follows the finger; a lift within 70 points of the bounds counts as inside.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender, uint32_t event)>;
  // In points, and used by isInsideWithSlop for both drag and lift tests.
  static constexpr double kTouchSlop = 70;

  using View::View;

  // `owner` only groups actions for removeTarget(owner); answers an id.
  uint64_t addTarget(const void* owner, Action action, uint32_t events);
  // Registers with a null owner. removeTarget(nullptr) reaches these actions but also every other
  // target, so removeAction with the answered id is how to remove one alone.
  uint64_t addAction(Action action, uint32_t events) {
    return addTarget(nullptr, std::move(action), events);
  }
  void removeTarget(const void* owner, uint32_t events = ControlEventAllEvents);
  void removeAction(uint64_t id);
  // Events that have at least one action.
  uint32_t allControlEvents() const;
  void sendActionsForControlEvents(uint32_t events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  uint32_t state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  // Asks for layout even when the value is unchanged.
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    hAlign_ = a;
    setNeedsLayout();
  }
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) {
    vAlign_ = a;
    setNeedsLayout();
  }

  void touchesBegan(const Touches& touches, const Event& event) override;
  void touchesMoved(const Touches& touches, const Event& event) override;
  void touchesEnded(const Touches& touches, const Event& event) override;
  void touchesCancelled(const Touches& touches, const Event& event) override;

 protected:
  // Tracking hooks; answering false from begin/continue stops tracking.
  virtual bool beginTracking(const Touch& touch, const Event& event);
  virtual bool continueTracking(const Touch& touch, const Event& event);
  virtual void endTracking(const Touch& touch, const Event& event);
  virtual void cancelTracking(const Event& event);
  // State changes the look of the control.
  virtual void stateDidChange() { setNeedsDisplay(); }
  bool isInsideWithSlop(gfx::Point local) const;

 private:
  // One registration. Its events mask is narrowed by removeTarget, and the entry is removed when
  // the mask reaches zero.
  struct Target {
    uint64_t id;
    const void* owner;
    Action action;
    uint32_t events;
  };
  std::vector<Target> targets_;
  uint64_t nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  // Set from beginTracking at touch down, and kept on only while continueTracking answers true.
  bool tracking_ = false;
  bool touchInside_ = false;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
