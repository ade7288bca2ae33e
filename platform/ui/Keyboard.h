#pragma once

#include <memory>
#include <string>

#include "platform/base/Timer.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

namespace ui {

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "KeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "KeyboardDidHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification =
    "KeyboardWillChangeFrameNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification =
    "KeyboardDidChangeFrameNotification";
// userInfo keys: frames as {"x", "y", "width", "height"} dictionaries in screen points, the
// duration in seconds, the curve as the phone numbers it (7: the keyboard's own).
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "KeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "KeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey =
    "KeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey =
    "KeyboardAnimationCurveUserInfoKey";

class Window;

// The simulated on-screen keyboard: 216 points high at the bottom of the screen, sliding in and
// out over 0.25 s. Typing comes from the host's keys or from tests. While it is up, a window of
// its own (class "TextEffectsWindow", above the others, letting touches through) holds an
// "InputSetContainerView" with an "InputSetHost" of the keyboard's frame, so code that looks
// for the keyboard in the window list finds it there.
class Keyboard {
 public:
  static constexpr double kHeight = 216;
  static constexpr double kAnimationDuration = 0.25;

  static Keyboard& shared();

  // Whether the device has a keyboard on its screen. The simulated phone has one; a desktop
  // window has none (the host says so): there show() and hide() post nothing and no keyboard
  // window appears, so nothing makes room for a keyboard that is not there.
  bool hasOnScreenKeyboard() const { return onScreen_; }
  void setHasOnScreenKeyboard(bool onScreen);

  bool isVisible() const { return visible_; }
  // Where the keyboard is (or will be once shown), in screen coordinates.
  gfx::Rect frame() const;
  // Posts will-show now and did-show when the slide ends. Shown again (another field) it posts
  // both again with an unchanged frame.
  void show();
  void hide();
  // While one text input hands over to another, the keyboard stays up (no hide, then show).
  void setHandingOver(bool handingOver) { handingOver_ = handingOver; }
  bool isHandingOver() const { return handingOver_; }

  // The primary language of the keyboard's current input mode ("en-US", "zh-Hans", "emoji"), or
  // empty when the mode has none (a dictation or a third-party mode). A desktop keyboard types
  // in the user's language and has no emoji mode; tests set other modes.
  const std::string& currentInputModePrimaryLanguage() const { return inputModeLanguage_; }
  void setCurrentInputModePrimaryLanguage(std::string language) {
    inputModeLanguage_ = std::move(language);
  }

  static base::Value rectValue(const gfx::Rect& rect);
  static gfx::Rect rectFromValue(const base::Value& value);

 private:
  void slide(bool in);
  void post(const char* name, const gfx::Rect& begin, const gfx::Rect& end);

  void placeWindow(bool visible);

  bool onScreen_ = true;
  bool visible_ = false;
  std::shared_ptr<Window> window_;
  bool handingOver_ = false;
  std::string inputModeLanguage_ = "en-US";
  base::DelayedCall done_;
};

}  // namespace ui
