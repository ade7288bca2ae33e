#include "platform/ui/Keyboard.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace ui {

Keyboard& Keyboard::shared() {
  static Keyboard* keyboard = new Keyboard();
  return *keyboard;
}

gfx::Rect Keyboard::frame() const {
  const gfx::Rect screen = Screen::main().bounds();
  return {0, screen.height() - kHeight, screen.width(), kHeight};
}

base::Value Keyboard::rectValue(const gfx::Rect& r) {
  return base::Value::dictionary(
      {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
}

gfx::Rect Keyboard::rectFromValue(const base::Value& v) {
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

void Keyboard::show() {
  slide(true);
}

void Keyboard::hide() {
  if (visible_)
    slide(false);
}

void Keyboard::slide(bool in) {
  const gfx::Rect shown = frame();
  const gfx::Rect hidden = shown.offsetBy(0, kHeight);
  // Shown again for another field: the same notifications with an unchanged frame.
  const gfx::Rect begin = in ? (visible_ ? shown : hidden) : shown;
  const gfx::Rect end = in ? shown : hidden;
  visible_ = in;
  post(kKeyboardWillChangeFrameNotification, begin, end);
  post(in ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, begin, end);
  done_.schedule(
      kAnimationDuration,
      [this, in, begin, end] {
        post(kKeyboardDidChangeFrameNotification, begin, end);
        post(in ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, begin, end);
      },
      base::RunLoopMode::Common);
}

}  // namespace ui
