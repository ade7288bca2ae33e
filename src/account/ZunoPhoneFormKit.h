#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "account/ZunoCaptchaView.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/ZunoApi.h"
#include "service/ZunoStatus.h"

// What the phone screens (registration, SMS code, password, reset) share: the 3.5-inch test,
// the failure display, the coloured buttons and the run of one passport call.
class ZunoPhoneFormKit {
 public:
  static constexpr gfx::Color kButtonBlue = gfx::Color::rgb(35, 174, 230);
  static constexpr gfx::Color kDisabledBlue = gfx::Color::rgb(167, 223, 245);
  static constexpr gfx::Color kTipRed = gfx::Color::rgb(222, 105, 140);
  static constexpr gfx::Color kBackground = gfx::Color::rgb(244, 244, 244);

  // A screen whose current mode is 480 or 960 pixels high: its compact form has no tip label.
  static bool isThreePointFiveInch();

  // A failure's text: as HUD error on a 3.5-inch screen, else in the tip label, which shakes.
  static void showFailure(ui::Label& tip, const std::string& text, bool compact);

  // One-colour backgrounds for the normal and (when given) the disabled state.
  static void setBackgrounds(ui::Button& button,
                             gfx::Color normal,
                             std::optional<gfx::Color> disabled);

  // A captcha demand (-105) of an SMS request: the first opens a new dialog over the screen;
  // a later one shows the kept dialog again ("验证码错误" in its tip when it is still up, the
  // typed text was wrong) with a new picture.
  static void answerCaptchaDemand(std::shared_ptr<ZunoCaptchaView>& captcha,
                                  std::weak_ptr<ZunoCaptchaViewDelegate> owner);

  // Pushes the flow's next screen on the flow's navigation controller (with its back button).
  static void push(ui::ViewController& from, std::shared_ptr<ui::ViewController> next);
  // Dismisses the whole flow (the navigation controller the login screen presented).
  static void dismissFlow(ui::ViewController& from, std::function<void()> completion = nullptr);

  // The form's pieces, styled alike on every phone screen.
  static std::shared_ptr<ui::TextField> makeField(const gfx::Rect& frame,
                                                  const std::string& placeholder);
  static std::shared_ptr<ui::Label> makeTipLabel(const gfx::Rect& frame);
  // A form's error tip speaks of what was typed: it goes as soon as one of `fields` changes.
  static void clearTipOnEdit(const std::shared_ptr<ui::Label>& tip,
                             std::initializer_list<std::shared_ptr<ui::TextField>> fields);
  // Each change that leaves `field` longer than `maxUnits` UTF-16 units says `why` (the field's
  // bound) in the tip, or as HUD error on a 3.5-inch screen: the text stays whole, and the
  // switched-off button alone would not say what is wrong. Added after clearTipOnEdit, so
  // that the words outlast the change that clears the tip.
  static void tellOverLength(const std::shared_ptr<ui::Label>& tip,
                             const std::shared_ptr<ui::TextField>& field,
                             size_t maxUnits,
                             const std::string& why);
  // The wide button has no background yet: each screen sets its own states' backgrounds.
  static std::shared_ptr<ui::Button> makeWideButton(const gfx::Rect& frame,
                                                    const std::string& title);

  // Return in a form's last field, or with no field typing, does what its one button does,
  // when that button is on: a desktop user submits with the key, and a switched-off button
  // refuses the key as it would a click. Answers whether it submitted.
  static bool submitOnReturn(const ui::Button& button, const std::function<void()>& submit);

  // The box of two fields one above the other (password screens), on a white ground under
  // its drawn outline; finishBox() adds the separator and the outline once laid out.
  struct TwoFieldBox {
    std::shared_ptr<ui::View> box;
    std::shared_ptr<ui::ImageView> shadows;
    std::shared_ptr<ui::TextField> first;
    std::shared_ptr<ui::TextField> second;
  };
  static TwoFieldBox makeTwoFieldBox(ui::View& parent,
                                     double top,
                                     const std::string& firstPlaceholder,
                                     const std::string& secondPlaceholder);
  static void finishBox(const TwoFieldBox& box, gfx::Color separator, gfx::Color outline);

  // The end of a flow that set a password: the number and password become the login's user
  // name and password, the login screen hears ZunoLiveRegisterSuccessNotification, the flow
  // closes and then `toast` shows.
  static void finishWithNewPassword(ui::ViewController& from,
                                    const std::string& telNum,
                                    const std::string& password,
                                    const std::string& toast);

  // The text of a field after a change, as the field's delegate is asked about it.
  static std::string textAfterChange(const ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement);
  // UTF-16 length within [min, max].
  static bool lengthWithin(const std::string& text, size_t min, size_t max);

  // Runs a synchronous passport call on the passport calls' background queue and hands its
  // status to `onResult` of the screen on the main thread, unless the screen is gone by then.
  template <class Screen>
  static void run(std::weak_ptr<Screen> screen,
                  std::function<ZunoStatus()> call,
                  void (Screen::*onResult)(const ZunoStatus&)) {
    ZunoApi::runBlockAtBackground([screen = std::move(screen), call = std::move(call), onResult] {
      ZunoStatus status = call();
      base::postWeak(
          *base::DispatchQueue::main(), screen,
          [status = std::move(status), onResult](Screen& self) { (self.*onResult)(status); });
    });
  }
};
