#pragma once

#include <functional>
#include <memory>
#include <string>

#include "account/ZunoPasswordFormViewController.h"
#include "service/ZunoStatus.h"

// The last screen of a password reset: the new password twice (6 to 16 characters each, the
// same both times), reset with the number and the accepted SMS code. -627 means the new
// password is the old one. Success stores the number and the new password as the login's user
// name and password, tells the login screen (ZunoLiveRegisterSuccessNotification), closes the
// flow and shows "重置密码成功".
//
// Main thread only; the reset call runs on the passport calls' background queue.
class ZunoResetPWDViewController : public ZunoPasswordFormViewController {
 public:
  ZunoResetPWDViewController();
  static std::shared_ptr<ZunoResetPWDViewController> initWithTelNum(const std::string& telNum,
                                                                    const std::string& captcha);
  std::string className() const override { return "ZunoResetPWDViewController"; }

  void onresetPWDByTelReturn(const ZunoStatus& status);

  std::shared_ptr<ui::TextField> passWordField() const { return firstField(); }
  std::shared_ptr<ui::TextField> passWordConfirmField() const { return secondField(); }

 protected:
  void didSetUpForm() override;
  bool acceptsForm() override;
  std::function<ZunoStatus()> formCall() override;
  void formAnswered(const ZunoStatus& status) override { onresetPWDByTelReturn(status); }
};
