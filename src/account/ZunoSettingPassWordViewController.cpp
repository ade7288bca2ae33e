/*
 * Fills in the registration step of the password form base: a nickname field of 3 to 30
 * characters, a password field, a busy indicator over the done button, and the registration call
 * built from the number, nickname, password, country and SMS code. The country comes only from
 * initWithTelNum; the bare constructor leaves it at 0.
 */
#include "account/ZunoSettingPassWordViewController.h"

#include "account/ZunoPhoneFormKit.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "service/ZunoApi.h"

namespace {
constexpr size_t kNickMin = 3, kNickMax = 30;
}  // namespace

ZunoSettingPassWordViewController::ZunoSettingPassWordViewController()
    : ZunoPasswordFormViewController("设置密码",
                                     {"昵称（3-30个字符）", kNickMin, kNickMax, false},
                                     {"6-16位密码", kPasswordMin, kPasswordMax, true},
                                     ZunoPhoneFormKit::kDisabledBlue) {}

std::shared_ptr<ZunoSettingPassWordViewController>
ZunoSettingPassWordViewController::initWithTelNum(const std::string& telNum,
                                                  int64_t country,
                                                  const std::string& captcha) {
  auto screen = std::make_shared<ZunoSettingPassWordViewController>();
  screen->setNumberAndCode(telNum, captcha);
  screen->countryID_ = country;
  return screen;
}

std::weak_ptr<ZunoSettingPassWordViewController> ZunoSettingPassWordViewController::weakSelf() {
  // The screen must be owned by a shared_ptr, as initWithTelNum makes it, before this is called.
  return std::static_pointer_cast<ZunoSettingPassWordViewController>(shared_from_this());
}

void ZunoSettingPassWordViewController::didLoadFormView(ui::View& root) {
  indicatorView_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
  // Centered on the done button so that it shows where the button is; didSetUpForm hides it at
  // first.
  indicatorView_->setCenter(completeBtn()->center());
  root.addSubview(indicatorView_);
}

void ZunoSettingPassWordViewController::didSetUpForm() {
  indicatorView_->setHidden(true);
  if (ZunoPhoneFormKit::isThreePointFiveInch()) {
    // Only on 3.5-inch screens does the done button rise 4 points over 0.3 seconds; the block is
    // bound weakly, so it keeps no strong hold on the screen.
    ui::View::animate(0.3, base::bindWeak(weakSelf(), [](ZunoSettingPassWordViewController& self) {
                        gfx::Rect f = self.completeBtn()->frame();
                        f.origin.y -= 4;
                        self.completeBtn()->setFrame(f);
                      }));
  }
  // Past its bound a field says why, where "完成" alone would only grey out.
  ZunoPhoneFormKit::tellOverLength(tipLab(), firstField(), kNickMax, kNickTooLongText);
  ZunoPhoneFormKit::tellOverLength(tipLab(), secondField(), kPasswordMax, kPasswordTooLongText);
}

std::function<ZunoStatus()> ZunoSettingPassWordViewController::formCall() {
  return [tel = telNum(), nick = nickNameField()->text(), password = passWordField()->text(),
          country = countryID_, captcha = captcha()] {
    return ZunoApi::registerByTel(tel, nick, password, country, captcha);
  };
}

void ZunoSettingPassWordViewController::onRegisterByTelReturn(const ZunoStatus& status) {
  BASE_DCHECK_MAIN_THREAD();
  answerArrived();
  // Any nonzero errorType fails with the service's message, or with an empty one when none came
  // back.
  if (status.errorType != 0) {
    ZunoPhoneFormKit::showFailure(*tipLab(), status.allmsg.value_or(""), false);
    return;
  }
  ZunoPhoneFormKit::finishWithNewPassword(*this, telNum(), passWordField()->text(), "注册成功");
}
