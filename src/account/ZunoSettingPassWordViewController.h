#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/ZunoPasswordFormViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "service/ZunoStatus.h"

// The last screen of a registration: the anchor chooses a nickname (3 to 30 characters) and a
// password (6 to 16), and the account is created with the number and the accepted SMS code.
// Success stores the number and password as the login's user name and password, tells the
// login screen (ZunoLiveRegisterSuccessNotification), closes the flow and shows "注册成功".
//
// Main thread only; the registration call runs on the passport calls' background queue.
class ZunoSettingPassWordViewController : public ZunoPasswordFormViewController {
 public:
  // What the tip says of a field beyond its bound (the placeholders give both bounds).
  static constexpr const char* kNickTooLongText = "昵称不能超过30个字符";
  static constexpr const char* kPasswordTooLongText = "密码不能超过16位";

  ZunoSettingPassWordViewController();
  static std::shared_ptr<ZunoSettingPassWordViewController>
  initWithTelNum(const std::string& telNum, int64_t country, const std::string& captcha);
  std::string className() const override { return "ZunoSettingPassWordViewController"; }

  void onRegisterByTelReturn(const ZunoStatus& status);

  int64_t countryID() const { return countryID_; }
  std::shared_ptr<ui::TextField> nickNameField() const { return firstField(); }
  std::shared_ptr<ui::TextField> passWordField() const { return secondField(); }
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView() const { return indicatorView_; }

 protected:
  void didLoadFormView(ui::View& root) override;
  void didSetUpForm() override;
  std::function<ZunoStatus()> formCall() override;
  void formAnswered(const ZunoStatus& status) override { onRegisterByTelReturn(status); }

 private:
  std::weak_ptr<ZunoSettingPassWordViewController> weakSelf();

  int64_t countryID_ = 0;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
};
