/*
 * Plays an on-screen keyboard for one shared Keyboard. show and hide go through slide, which posts
 * the will-notifications at once and schedules the did-notifications on done_ after
 * kAnimationDuration. The frames in those notifications come from the main screen's bounds and are
 * packed with rectValue; rectFromValue reads them back. placeWindow builds the keyboard window on
 * first use, keeps it, and only hides it when the keyboard slides out. setHasOnScreenKeyboard
 * decides whether show does anything.
 */
#include "platform/ui/Keyboard.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
class KeyboardWindow : public Window {
 public:
  KeyboardWindow() { setWindowLevel(1000); }
  std::string className() const override { return "TextEffectsWindow"; }
  // Only the keyboard itself takes touches; elsewhere they belong to the windows below.
  std::shared_ptr<View> hitTest(gfx::Point point, const Event* event) override {
    // A hit on the window itself or on the full-screen container counts as a miss, so touches
    // outside the keyboard's host view pass through.
    auto hit = Window::hitTest(point, event);
    return hit.get() == this || (hit && hit->className() == "InputSetContainerView") ? nullptr
                                                                                     : hit;
  }
};
class InputSetContainerView : public View {
 public:
  using View::View;
  std::string className() const override { return "InputSetContainerView"; }
};
class InputSetHost : public View {
 public:
  using View::View;
  std::string className() const override { return "InputSetHost"; }
};
}  // namespace

void Keyboard::placeWindow(bool visible) {
  if (!visible) {
    if (window_)
      window_->setHidden(true);
    return;
  }
  // Built on the first show and kept afterwards; hiding never destroys it.
  if (!window_) {
    window_ = std::make_shared<KeyboardWindow>();
    auto container = std::make_shared<InputSetContainerView>();
    container->addSubview(std::make_shared<InputSetHost>());
    window_->addSubview(container);
  }
  const gfx::Rect screen = Screen::main().bounds();
  window_->setFrame(screen);
  // The window's first subview is the container, and the container's first subview is the host, as
  // built above.
  auto container = window_->subviews().front();
  container->setFrame({0, 0, screen.width(), screen.height()});
  container->subviews().front()->setFrame(frame());
  container->subviews().front()->setBackgroundColor(gfx::Color::fromWhite(0.82));
  window_->setHidden(false);
}

Keyboard& Keyboard::shared() {
  // Created on first call and never destroyed.
  static Keyboard* keyboard = new Keyboard();
  return *keyboard;
}

gfx::Rect Keyboard::frame() const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect screen = Screen::main().bounds();
  // The bottom kHeight points across the full screen width; on a screen 800 high it starts at y =
  // 800 − kHeight.
  return {0, screen.height() - kHeight, screen.width(), kHeight};
}

base::Value Keyboard::rectValue(const gfx::Rect& r) {
  BASE_DCHECK_MAIN_THREAD();
  return base::Value::dictionary(
      {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
}

gfx::Rect Keyboard::rectFromValue(const base::Value& v) {
  BASE_DCHECK_MAIN_THREAD();
  // Anything but a dictionary reads back as an empty rect.
  if (!v.isDictionary())
    return {};
  return {v["x"].doubleValue(), v["y"].doubleValue(), v["width"].doubleValue(),
          v["height"].doubleValue()};
}

void Keyboard::post(const char* name, const gfx::Rect& begin, const gfx::Rect& end) {
  base::Value info = base::Value::dictionary();
  info.set(kKeyboardFrameBeginUserInfoKey, rectValue(begin));
  info.set(kKeyboardFrameEndUserInfoKey, rectValue(end));
  info.set(kKeyboardAnimationDurationUserInfoKey, kAnimationDuration);
  info.set(kKeyboardAnimationCurveUserInfoKey, 7);
  base::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::setHasOnScreenKeyboard(bool onScreen) {
  BASE_DCHECK_MAIN_THREAD();
  // Only a change to false while shown slides the keyboard out; otherwise only the flag changes.
  if (!onScreen && visible_) {
    // Gone at once: what made room for it gets the room back.
    done_.cancel();
    slide(false);
  }
  onScreen_ = onScreen;
}

void Keyboard::show() {
  BASE_DCHECK_MAIN_THREAD();
  // Without an on-screen keyboard, show posts nothing.
  if (onScreen_)
    slide(true);
}

void Keyboard::hide() {
  BASE_DCHECK_MAIN_THREAD();
  if (visible_)
    slide(false);
}

void Keyboard::slide(bool in) {
  const gfx::Rect shown = frame();
  const gfx::Rect hidden = shown.offsetBy(0, kHeight);
  // Shown again for another field: the same notifications with an unchanged frame.
  const gfx::Rect begin = in ? (visible_ ? shown : hidden) : shown;
  const gfx::Rect end = in ? shown : hidden;
  // Updated when the slide starts, not when its animation ends.
  visible_ = in;
  // Sliding in shows the window before the will-notifications; sliding out hides it only in the
  // delayed step.
  if (in)
    placeWindow(true);
  post(kKeyboardWillChangeFrameNotification, begin, end);
  post(in ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, begin, end);
  done_.schedule(
      kAnimationDuration,
      [this, in, begin, end] {
        if (!in)
          placeWindow(false);
        post(kKeyboardDidChangeFrameNotification, begin, end);
        post(in ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, begin, end);
      },
      base::RunLoopMode::Common);
}

}  // namespace ui
