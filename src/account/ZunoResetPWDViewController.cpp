/*
 * Fills in the reset step of the password form base: two fields for the new password, a check that
 * both hold the same text, the reset call and what its answer does. The call's values are copied
 * into its closure when it is built, so running it later reads no field.
 */
#include "account/ZunoResetPWDViewController.h"

#include "account/ZunoPhoneFormKit.h"
#include "account/ZunoSnake.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "service/ZunoApi.h"

ZunoResetPWDViewController::ZunoResetPWDViewController()
    : ZunoPasswordFormViewController("重置密码",
                                     {"6-16位新密码", kPasswordMin, kPasswordMax, true},
                                     {"再次输入新密码", kPasswordMin, kPasswordMax, true},
                                     // Only the normal state has its own background here.
                                     std::nullopt) {}

std::shared_ptr<ZunoResetPWDViewController> ZunoResetPWDViewController::initWithTelNum(
    const std::string& telNum,
    const std::string& captcha) {
  auto screen = std::make_shared<ZunoResetPWDViewController>();
  screen->setNumberAndCode(telNum, captcha);
  return screen;
}

void ZunoResetPWDViewController::didSetUpForm() {
  auto button = completeBtn();
  gfx::Point c = button->center();
  // Only x moves, to half the screen's width (a 375-point-wide screen gives 187.5); the button's
  // height on screen stays as the form set it.
  c.x = ui::Screen::main().bounds().size.width / 2;
  button->setCenter(c);
}

bool ZunoResetPWDViewController::acceptsForm() {
  if (passWordField()->text() == passWordConfirmField()->text())
    return true;
  tipLab()->setText("两次密码输入不一致");
  ZunoSnake::snake(*tipLab());
  return false;
}

std::function<ZunoStatus()> ZunoResetPWDViewController::formCall() {
  // The confirm field's text is sent; once acceptsForm has found both fields equal, it is also the
  // text the success path stores from the first field.
  return [tel = telNum(), password = passWordConfirmField()->text(), captcha = captcha()] {
    return ZunoApi::resetPWDByTel(tel, password, captcha);
  };
}

void ZunoResetPWDViewController::onresetPWDByTelReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  answerArrived();
  // -627 is tested before errorType, so this code gets its own tip whatever the error type says.
  if (status.apiCode == -627) {
    tipLab()->setText("新密码不能和旧密码相同");
    ZunoSnake::snake(*tipLab());
    return;
  }
  if (status.errorType == 0) {
    ZunoPhoneFormKit::finishWithNewPassword(*this, telNum(), passWordField()->text(),
                                            "重置密码成功");
    return;
  }
  ZunoPhoneFormKit::showFailure(*tipLab(), status.allmsg.value_or(""), false);
}
