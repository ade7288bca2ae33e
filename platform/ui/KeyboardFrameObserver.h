#pragma once

#include <memory>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/AnimationOptions.h"

namespace ui {

// One change of the keyboard's frame, in screen coordinates, with the animation that moves it.
struct KeyboardTransition {
  bool fromVisible = false;
  bool toVisible = false;
  gfx::Rect fromFrame;
  gfx::Rect toFrame;
  double animationDuration = 0;
  AnimationCurve animationCurve = AnimationCurve::EaseInOut;
  // The curve as options of View::animate, so a view can move along with the keyboard.
  AnimationOptions animationOption = AnimationOptions::None;
};

// What a registered object hears from KeyboardFrameObserver.
class KeyboardObserver {
 public:
  virtual ~KeyboardObserver() = default;
  virtual void keyboardChangedWithTransition(const KeyboardTransition& /*transition*/) {}
};

// Tells registered objects about every keyboard frame change before it happens (the
// will-change-frame notification), so they can animate beside the keyboard with its duration and
// curve. Observers are held weakly and called in the order they registered; one that has gone is
// skipped and forgotten. An observer may register or unregister others from its callback; those
// changes apply from the next transition.
//
// Main thread only.
class KeyboardFrameObserver {
 public:
  static KeyboardFrameObserver& defaultManager();

  // Registering the same object twice keeps one registration.
  void addObserver(const std::shared_ptr<KeyboardObserver>& observer);
  void removeObserver(const KeyboardObserver* observer);
  size_t observerCount() const;

  // The last frame announced, in screen coordinates (empty before the keyboard first appeared).
  const gfx::Rect& keyboardFrame() const { return frame_; }
  bool isKeyboardVisible() const { return visible_; }

  // The transition that a will-change-frame notification's user info describes.
  static KeyboardTransition transitionFromUserInfo(const base::Value& userInfo);

 private:
  void keyboardWillChangeFrame(const base::Value& userInfo);

  std::vector<std::weak_ptr<KeyboardObserver>> observers_;
  base::ObserverToken token_;
  gfx::Rect frame_;
  bool visible_ = false;
};

}  // namespace ui
