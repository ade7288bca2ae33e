#include "account/ZunoResetPWDViewController.h"

#include "account/ZunoPhoneFormKit.h"
#include "account/ZunoSnake.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "service/ZunoApi.h"

namespace {
constexpr size_t kPasswordMin = 6, kPasswordMax = 16;
}  // namespace

ZunoResetPWDViewController::ZunoResetPWDViewController() {
  setTitle("重置密码");
}

std::shared_ptr<ZunoResetPWDViewController> ZunoResetPWDViewController::initWithTelNum(
    const std::string& telNum,
    const std::string& captcha) {
  auto screen = std::make_shared<ZunoResetPWDViewController>();
  screen->telNum_ = telNum;
  screen->captcha_ = captcha;
  return screen;
}

std::weak_ptr<ZunoResetPWDViewController> ZunoResetPWDViewController::weakSelf() {
  return std::static_pointer_cast<ZunoResetPWDViewController>(shared_from_this());
}

void ZunoResetPWDViewController::loadView() {
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(ZunoPhoneFormKit::kBackground);
  setView(root);
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  const double w = b.size.width;
  auto box = ZunoPhoneFormKit::makeTwoFieldBox(*root, 20, "6-16位新密码", "再次输入新密码");
  infoInputView_ = box.box;
  infoInputShadowsView_ = box.shadows;
  passWordField_ = box.first;
  passWordConfirmField_ = box.second;
  passWordField_->setReturnKeyType(ui::ReturnKeyType::Next);
  passWordField_->setSecureTextEntry(true);
  passWordConfirmField_->setSecureTextEntry(true);
  tipLab_ = ZunoPhoneFormKit::makeTipLabel({15, 116, w - 30, 20});
  root->addSubview(tipLab_);
  completeBtn_ = ZunoPhoneFormKit::makeWideButton({15, 144, w - 30, 44}, "完成");
  root->addSubview(completeBtn_);
}

void ZunoResetPWDViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto weak = weakSelf();
  // Only the normal state has its own background here.
  ZunoPhoneFormKit::setBackgrounds(*completeBtn_, ZunoPhoneFormKit::kButtonBlue, std::nullopt);
  ZunoPhoneFormKit::finishBox(
      {infoInputView_, infoInputShadowsView_, passWordField_, passWordConfirmField_}, kSeparator,
      kOutline);
  completeBtn_->setEnabled(false);
  gfx::Point c = completeBtn_->center();
  c.x = ui::Screen::main().bounds().size.width / 2;
  completeBtn_->setCenter(c);
  passWordField_->setDelegate(weak);
  passWordConfirmField_->setDelegate(weak);
  ZunoPhoneFormKit::clearTipOnEdit(tipLab_, {passWordField_, passWordConfirmField_});
  completeBtn_->addAction(base::bindWeak(weak, [](ZunoResetPWDViewController& self, ui::Control&,
                                                  uint32_t) { self.onClickcompleteBtn(); }),
                          ui::ControlEventTouchUpInside);
}

void ZunoResetPWDViewController::viewDidAppear(bool animated) {
  (void)animated;
  passWordField_->becomeFirstResponder();
}

bool ZunoResetPWDViewController::shouldChangeCharactersInRange(ui::TextField& field,
                                                               gfx::TextRange range,
                                                               const std::string& replacement) {
  // Every change is taken, pasted text whole: the limits gate the button.
  std::string text = ZunoPhoneFormKit::textAfterChange(field, range, replacement);
  const ui::TextField* other = nullptr;
  if (&field == passWordField_.get())
    other = passWordConfirmField_.get();
  else if (&field == passWordConfirmField_.get())
    other = passWordField_.get();
  if (other)
    completeBtn_->setEnabled(
        ZunoPhoneFormKit::lengthWithin(text, kPasswordMin, kPasswordMax) &&
        ZunoPhoneFormKit::lengthWithin(other->text(), kPasswordMin, kPasswordMax));
  return true;
}

bool ZunoResetPWDViewController::textFieldShouldReturn(ui::TextField& field) {
  if (&field == passWordField_.get())
    onNextToPassword();
  else if (&field == passWordConfirmField_.get())
    ZunoPhoneFormKit::submitOnReturn(*completeBtn_, [this] { onClickcompleteBtn(); });
  return true;
}

void ZunoResetPWDViewController::onNextToPassword() {
  passWordConfirmField_->becomeFirstResponder();
}

void ZunoResetPWDViewController::onClickcompleteBtn() {
  BASE_DCHECK_MAIN_THREAD();
  if (passWordField_->text() != passWordConfirmField_->text()) {
    tipLab_->setText("两次密码输入不一致");
    ZunoSnake::snake(*tipLab_);
    return;
  }
  if (sending_)
    return;
  sending_ = true;
  std::string tel = telNum_, password = passWordConfirmField_->text(), captcha = captcha_;
  ZunoPhoneFormKit::run<ZunoResetPWDViewController>(
      weakSelf(),
      [tel, password, captcha] { return ZunoApi::resetPWDByTel(tel, password, captcha); },
      &ZunoResetPWDViewController::onresetPWDByTelReturn);
}

void ZunoResetPWDViewController::onresetPWDByTelReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  sending_ = false;
  if (status.apiCode == -627) {
    tipLab_->setText("新密码不能和旧密码相同");
    ZunoSnake::snake(*tipLab_);
    return;
  }
  if (status.errorType == 0) {
    ZunoPhoneFormKit::finishWithNewPassword(*this, telNum_, passWordField_->text(), "重置密码成功");
    return;
  }
  ZunoPhoneFormKit::showFailure(*tipLab_, status.allmsg.value_or(""), false);
}
