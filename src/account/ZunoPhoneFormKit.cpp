/*
 * Holds the helpers every phone screen calls: layout pieces built alike, failure and over-length
 * messages that switch to a HUD on 3.5-inch screens, captcha-demand handling, Return-to-submit,
 * UTF-16 length checks and flow navigation. Fields report edits through control actions that hold
 * the tip label only weakly. finishWithNewPassword ends a password flow by storing the
 * credentials, posting ZunoLiveRegisterSuccessNotification and dismissing the flow's stack.
 */
#include "account/ZunoPhoneFormKit.h"

#include "account/ZNUIImageKit.h"
#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoLoginViewController.h"
#include "account/ZunoSnake.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextEditing.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoImageBuild.h"

bool ZunoPhoneFormKit::isThreePointFiveInch() {
  double height = ui::Screen::main().pixelSize().height;
  // Compares the current mode's exact pixel height; any other height, including a taller screen,
  // is not compact.
  return height == 480 || height == 960;
}

void ZunoPhoneFormKit::showFailure(ui::Label& tip, const std::string& text, bool compact) {
  // A compact screen shows the HUD alone, and the tip label keeps its old text.
  if (compact) {
    ProgressHUD::showError(text);
    return;
  }
  tip.setText(text);
  ZunoSnake::snake(tip);
}

void ZunoPhoneFormKit::answerCaptchaDemand(std::shared_ptr<ZunoCaptchaView>& captcha,
                                           std::weak_ptr<ZunoCaptchaViewDelegate> owner) {
  // The first demand creates the dialog, keeps it in `captcha` and hands it `owner`; later demands
  // reuse it and ignore `owner`.
  if (!captcha) {
    captcha = std::make_shared<ZunoCaptchaView>(ui::Screen::main().bounds());
    captcha->setDelegate(std::move(owner));
    captcha->show();
    return;
  }
  // A dialog that is still up means the text typed into it was refused, so it says so; a closed
  // dialog is simply shown again.
  if (captcha->isShow())
    captcha->showWithTitle("验证码错误");
  else
    captcha->show();
  // Only a kept dialog is asked for a fresh picture here.
  captcha->refresh();
}

void ZunoPhoneFormKit::setBackgrounds(ui::Button& button,
                                      gfx::Color normal,
                                      std::optional<gfx::Color> disabled) {
  button.setBackgroundImage(ZunoImageBuild::imageWithColor(normal));
  if (disabled)
    button.setBackgroundImage(ZunoImageBuild::imageWithColor(*disabled), ui::ControlStateDisabled);
}

std::shared_ptr<ui::TextField> ZunoPhoneFormKit::makeField(const gfx::Rect& frame,
                                                           const std::string& placeholder) {
  auto field = std::make_shared<ui::TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setFont(gfx::Font::systemFont(15));
  field->setTextColor(gfx::Color::rgb(51, 51, 51));
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  return field;
}

std::shared_ptr<ui::Label> ZunoPhoneFormKit::makeTipLabel(const gfx::Rect& frame) {
  auto tip = std::make_shared<ui::Label>(frame);
  tip->setFont(gfx::Font::systemFont(13));
  tip->setTextColor(kTipRed);
  tip->setTextAlignment(gfx::TextAlignment::Center);
  return tip;
}

void ZunoPhoneFormKit::clearTipOnEdit(
    const std::shared_ptr<ui::Label>& tip,
    std::initializer_list<std::shared_ptr<ui::TextField>> fields) {
  // The action holds the label weakly, so a field does not keep its screen's tip alive.
  std::weak_ptr<ui::Label> weak = tip;
  for (const auto& field : fields) {
    field->addAction(
        [weak](ui::Control&, uint32_t) {
          if (auto shown = weak.lock())
            shown->setText("");
        },
        ui::ControlEventEditingChanged);
  }
}

void ZunoPhoneFormKit::tellOverLength(const std::shared_ptr<ui::Label>& tip,
                                      const std::shared_ptr<ui::TextField>& field,
                                      size_t maxUnits,
                                      const std::string& why) {
  std::weak_ptr<ui::Label> weak = tip;
  field->addAction(
      [weak, maxUnits, why](ui::Control& sender, uint32_t) {
        const auto& text = static_cast<ui::TextField&>(sender).text();
        // Counts UTF-16 units, as lengthWithin does: a character outside the Basic Multilingual
        // Plane counts as two.
        if (base::Text::utf16Length(text) <= maxUnits)
          return;
        // Decides compactness itself rather than taking a flag, so it matches showFailure only
        // where a screen passes isThreePointFiveInch() as its compact flag.
        if (isThreePointFiveInch()) {
          ProgressHUD::showError(why);
          return;
        }
        if (auto shown = weak.lock())
          shown->setText(why);
      },
      ui::ControlEventEditingChanged);
}

std::shared_ptr<ui::Button> ZunoPhoneFormKit::makeWideButton(const gfx::Rect& frame,
                                                             const std::string& title) {
  auto button = ui::Button::make();
  button->setFrame(frame);
  button->setTitle(title);
  button->setTitleColor(gfx::Color::whiteColor());
  button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateDisabled);
  button->titleLabel()->setFont(gfx::Font::systemFont(16));
  button->setCornerRadius(4);
  button->setClipsToBounds(true);
  return button;
}

bool ZunoPhoneFormKit::submitOnReturn(const ui::Button& button,
                                      const std::function<void()>& submit) {
  // A hidden button refuses the key, just as a switched-off one does.
  if (!button.isEnabled() || button.isHidden())
    return false;
  submit();
  return true;
}

std::string ZunoPhoneFormKit::textAfterChange(const ui::TextField& field,
                                              gfx::TextRange range,
                                              const std::string& replacement) {
  // A range outside the current text leaves the text unchanged rather than failing.
  if (!ui::TextEditing::isValid(field.text(), range))
    return field.text();
  return ui::TextEditing::replace(field.text(), range, replacement);
}

bool ZunoPhoneFormKit::lengthWithin(const std::string& text, size_t min, size_t max) {
  size_t length = base::Text::utf16Length(text);
  // Example: [6, 16] takes "abcdef" (6 units) and refuses "abcde" (5 units).
  return length >= min && length <= max;
}

void ZunoPhoneFormKit::push(ui::ViewController& from, std::shared_ptr<ui::ViewController> next) {
  ui::NavigationController* nav = from.navigationController();
  // A ZunoBaseNavigationController is called through its own type, so its pushViewController is
  // the one used; with no navigation controller, nothing is pushed.
  if (auto* base = dynamic_cast<ZunoBaseNavigationController*>(nav))
    base->pushViewController(std::move(next), true);
  else if (nav)
    nav->pushViewController(std::move(next), true);
}

void ZunoPhoneFormKit::dismissFlow(ui::ViewController& from, std::function<void()> completion) {
  ui::ViewController* flow = from.navigationController();
  // A screen outside any stack dismisses itself.
  if (!flow)
    flow = &from;
  flow->dismissViewController(true, std::move(completion));
}

ZunoPhoneFormKit::TwoFieldBox ZunoPhoneFormKit::makeTwoFieldBox(
    ui::View& parent,
    double top,
    const std::string& firstPlaceholder,
    const std::string& secondPlaceholder) {
  const double w = parent.bounds().size.width;
  TwoFieldBox box;
  // 88 points high: two 44-point rows, with the fields inset 15 points on each side.
  box.box = ui::View::make({0, top, w, 88});
  box.box->setBackgroundColor(gfx::Color::whiteColor());
  parent.addSubview(box.box);
  // The shadows view is a sibling with the box's frame, added after the box so that its outline
  // draws over it.
  box.shadows = std::make_shared<ui::ImageView>(gfx::Rect{0, top, w, 88});
  parent.addSubview(box.shadows);
  box.first = makeField({15, 0, w - 30, 44}, firstPlaceholder);
  box.second = makeField({15, 44, w - 30, 44}, secondPlaceholder);
  box.box->addSubview(box.first);
  box.box->addSubview(box.second);
  return box;
}

void ZunoPhoneFormKit::finishBox(const TwoFieldBox& box, gfx::Color separator, gfx::Color outline) {
  gfx::Size size = box.box->frame().size;
  // A half-point line at mid-height, for example y = 44 in an 88-point box, spanning the screen's
  // width less 15 points on each side.
  auto line =
      ui::View::make({15, size.height / 2, ui::Screen::main().bounds().size.width - 30, 0.5});
  line->setBackgroundColor(separator);
  box.box->addSubview(line);
  box.shadows->setImage(ZNUIImageKit::imageOfTopAndBottomRectWithSize(size, outline, std::nullopt));
}

void ZunoPhoneFormKit::finishWithNewPassword(ui::ViewController& from,
                                             const std::string& telNum,
                                             const std::string& password,
                                             const std::string& toast) {
  auto& config = ZunoLiveConfig::sharedConfig();
  // The values are stored before the notification is posted, so an observer reading the config
  // when it hears the notification finds the new values.
  config.setUsername(telNum);
  config.setPassword(password);
  base::NotificationCenter::defaultCenter().post(ZunoLiveRegisterSuccessNotification);
  // The toast waits for the dismissal to complete, so it shows once the flow is gone.
  dismissFlow(from, [toast] { ProgressHUD::showSuccess(toast); });
}
