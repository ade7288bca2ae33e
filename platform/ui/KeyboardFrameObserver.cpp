/*
 * Keeps a weakly held list of keyboard observers and, while any are registered, subscribes to the
 * will-change-frame notification through `token_`. Each notification's user info is parsed into a
 * KeyboardTransition. Its end frame and visibility are stored for the getters, and then the
 * observers are told in registration order. Expired observers are pruned on removal and after each
 * notification.
 */
#include "platform/ui/KeyboardFrameObserver.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"

namespace ui {

KeyboardFrameObserver& KeyboardFrameObserver::defaultManager() {
  // Allocated once and never deleted, so the reference stays valid even during static destruction.
  static KeyboardFrameObserver* manager = new KeyboardFrameObserver();
  return *manager;
}

void KeyboardFrameObserver::addObserver(const std::shared_ptr<KeyboardObserver>& observer) {
  BASE_DCHECK_MAIN_THREAD();
  if (!observer)
    return;
  // A duplicate registration returns here without adding a second entry.
  for (const auto& known : observers_)
    if (known.lock() == observer)
      return;
  observers_.push_back(observer);
  // Only the first registration subscribes; later observers share that one subscription.
  if (observers_.size() == 1) {
    auto& center = base::NotificationCenter::defaultCenter();
    token_ = base::ObserverToken(
        center, center.addObserver(this, kKeyboardWillChangeFrameNotification, nullptr,
                                   [this](const base::Notification& notification) {
                                     keyboardWillChangeFrame(notification.userInfo);
                                   }));
  }
}

void KeyboardFrameObserver::removeObserver(const KeyboardObserver* observer) {
  BASE_DCHECK_MAIN_THREAD();
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [observer](const std::weak_ptr<KeyboardObserver>& known) {
                                    auto live = known.lock();
                                    // Expired entries are swept out along with the one being
                                    // removed.
                                    return !live || live.get() == observer;
                                  }),
                   observers_.end());
  // Dropping the token ends the subscription made in addObserver, so an empty manager hears
  // nothing.
  if (observers_.empty())
    token_.reset();
}

size_t KeyboardFrameObserver::observerCount() const {
  BASE_DCHECK_MAIN_THREAD();
  // Expired entries still in the vector are not counted.
  return static_cast<size_t>(
      std::count_if(observers_.begin(), observers_.end(),
                    [](const std::weak_ptr<KeyboardObserver>& known) { return !known.expired(); }));
}

KeyboardTransition KeyboardFrameObserver::transitionFromUserInfo(const base::Value& userInfo) {
  KeyboardTransition transition;
  transition.fromFrame = Keyboard::rectFromValue(userInfo[kKeyboardFrameBeginUserInfoKey]);
  transition.toFrame = Keyboard::rectFromValue(userInfo[kKeyboardFrameEndUserInfoKey]);
  const double duration = userInfo[kKeyboardAnimationDurationUserInfoKey].doubleValue();
  // A negative duration becomes 0.
  transition.animationDuration = duration > 0 ? duration : 0;
  // The keyboard's own curve (7) has no counterpart here; it eases in and out like the default.
  const int64_t curve = userInfo[kKeyboardAnimationCurveUserInfoKey].intValue();
  // Values 0 to 3 are cast as they are; any other value, such as the keyboard's 7, falls back to
  // EaseInOut.
  transition.animationCurve =
      curve >= 0 && curve <= 3 ? static_cast<AnimationCurve>(curve) : AnimationCurve::EaseInOut;
  // The curve moves to bits 16 and up of the options, e.g. curve 2 gives 2 << 16 = 0x20000.
  transition.animationOption =
      static_cast<AnimationOptions>(static_cast<uint32_t>(transition.animationCurve) << 16);
  // Visible means some part of the keyboard lies on the screen.
  const gfx::Rect screen = Screen::main().bounds();
  const auto onScreen = [&screen](const gfx::Rect& frame) {
    // A zero-sized frame, or one lying wholly off the screen, counts as hidden.
    return frame.width() > 0 && frame.height() > 0 && frame.intersects(screen);
  };
  transition.fromVisible = onScreen(transition.fromFrame);
  transition.toVisible = onScreen(transition.toFrame);
  return transition;
}

void KeyboardFrameObserver::keyboardWillChangeFrame(const base::Value& userInfo) {
  BASE_DCHECK_MAIN_THREAD();
  const KeyboardTransition transition = transitionFromUserInfo(userInfo);
  // Stored before observers run, so keyboardFrame() already returns the new frame inside their
  // callbacks.
  frame_ = transition.toFrame;
  visible_ = transition.toVisible;
  // A copy: observers may register or leave while they are told.
  const auto observers = observers_;
  for (const auto& weak : observers)
    if (auto observer = weak.lock())
      observer->keyboardChangedWithTransition(transition);
  // Observers that expired during the callbacks are forgotten now, after the loop over the copy.
  observers_.erase(
      std::remove_if(observers_.begin(), observers_.end(),
                     [](const std::weak_ptr<KeyboardObserver>& known) { return known.expired(); }),
      observers_.end());
}

}  // namespace ui
