/*
 * Runs a two-field password form. loadView builds the box, the tip and the "完成" button through
 * ZunoPhoneFormKit, and viewDidLoad styles and wires them. Each edit re-checks both fields'
 * lengths to switch the button on or off. A press, from the button or from Return, first asks
 * acceptsForm(), then sends formCall() through ZunoPhoneFormKit::run on the background queue and
 * routes the status back to formAnswered() on the main thread, but only while the screen still
 * lives. sending_ blocks a second send until the screen calls answerArrived().
 */
#include "account/ZunoPasswordFormViewController.h"

#include "account/ZunoPhoneFormKit.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"

ZunoPasswordFormViewController::ZunoPasswordFormViewController(
    std::string title,
    Field first,
    Field second,
    std::optional<gfx::Color> disabledBackground)
    : first_(std::move(first)),
      second_(std::move(second)),
      disabledBackground_(disabledBackground) {
  setTitle(std::move(title));
}

// The screen must be owned by a shared_ptr, as shared_from_this requires; the weak pointer lets
// delegates, actions and the queued answer skip a screen that is gone.
std::weak_ptr<ZunoPasswordFormViewController> ZunoPasswordFormViewController::weakForm() {
  return std::static_pointer_cast<ZunoPasswordFormViewController>(shared_from_this());
}

void ZunoPasswordFormViewController::loadView() {
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(ZunoPhoneFormKit::kBackground);
  setView(root);
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  const double w = b.size.width;
  // The box spans 20 to 108 (two 44-point rows); the tip sits at 116, eight points below it, and
  // the button at 144, eight points below the 20-point tip.
  auto box = ZunoPhoneFormKit::makeTwoFieldBox(*root, 20, first_.placeholder, second_.placeholder);
  infoInputView_ = box.box;
  infoInputShadowsView_ = box.shadows;
  firstField_ = box.first;
  secondField_ = box.second;
  firstField_->setReturnKeyType(ui::ReturnKeyType::Next);
  firstField_->setSecureTextEntry(first_.secure);
  secondField_->setSecureTextEntry(second_.secure);
  tipLab_ = ZunoPhoneFormKit::makeTipLabel({15, 116, w - 30, 20});
  root->addSubview(tipLab_);
  completeBtn_ = ZunoPhoneFormKit::makeWideButton({15, 144, w - 30, 44}, "完成");
  root->addSubview(completeBtn_);
  didLoadFormView(*root);
}

void ZunoPasswordFormViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto weak = weakForm();
  // Without a disabled colour, the disabled state gets no background of its own.
  ZunoPhoneFormKit::setBackgrounds(*completeBtn_, ZunoPhoneFormKit::kButtonBlue,
                                   disabledBackground_);
  ZunoPhoneFormKit::finishBox({infoInputView_, infoInputShadowsView_, firstField_, secondField_},
                              kSeparator, kOutline);
  // The button stays off until an edit brings both fields within their lengths.
  completeBtn_->setEnabled(false);
  firstField_->setDelegate(weak);
  secondField_->setDelegate(weak);
  ZunoPhoneFormKit::clearTipOnEdit(tipLab_, {firstField_, secondField_});
  completeBtn_->addAction(
      base::bindWeak(weak, [](ZunoPasswordFormViewController& self, ui::Control&,
                              uint32_t) { self.onClickcompleteBtn(); }),
      ui::ControlEventTouchUpInside);
  // Runs last, so a screen's own setup finds the fields' delegates and the button's action already
  // in place.
  didSetUpForm();
}

void ZunoPasswordFormViewController::viewDidAppear(bool animated) {
  (void)animated;
  firstField_->becomeFirstResponder();
}

bool ZunoPasswordFormViewController::shouldChangeCharactersInRange(ui::TextField& field,
                                                                   gfx::TextRange range,
                                                                   const std::string& replacement) {
  // Every change is taken, pasted text whole: the limits gate the button, so a text beyond them
  // is never cut into one the user did not type.
  std::string text = ZunoPhoneFormKit::textAfterChange(field, range, replacement);
  auto within = [](const std::string& value, const Field& limits) {
    return ZunoPhoneFormKit::lengthWithin(value, limits.minLength, limits.maxLength);
  };
  // Only the edited field's new text is known here; the other field is read as it stands. Example:
  // with 6 to 16 for both fields and the second field holding 8 characters, typing the sixth
  // character of the first field turns the button on, and deleting back to five turns it off.
  if (&field == firstField_.get())
    completeBtn_->setEnabled(within(text, first_) && within(secondField_->text(), second_));
  else if (&field == secondField_.get())
    completeBtn_->setEnabled(within(firstField_->text(), first_) && within(text, second_));
  return true;
}

bool ZunoPasswordFormViewController::textFieldShouldReturn(ui::TextField& field) {
  if (&field == firstField_.get())
    onNextToPassword();
  else if (&field == secondField_.get())
    ZunoPhoneFormKit::submitOnReturn(*completeBtn_, [this] { onClickcompleteBtn(); });
  return true;
}

bool ZunoPasswordFormViewController::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  // Before the view is loaded the button does not exist, so Return is not taken.
  return isViewLoaded() &&
         ZunoPhoneFormKit::submitOnReturn(*completeBtn_, [this] { onClickcompleteBtn(); });
}

void ZunoPasswordFormViewController::onNextToPassword() {
  secondField_->becomeFirstResponder();
}

void ZunoPasswordFormViewController::onClickcompleteBtn() {
  BASE_DCHECK_MAIN_THREAD();
  // A refused form leaves sending_ as it was, so the next press tries again.
  if (!acceptsForm())
    return;
  if (sending_)
    return;
  sending_ = true;
  ZunoPhoneFormKit::run<ZunoPasswordFormViewController>(
      weakForm(), formCall(), &ZunoPasswordFormViewController::onFormAnswered);
}
