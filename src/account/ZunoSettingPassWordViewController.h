#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/ZunoStatus.h"

// The last screen of a registration: the anchor chooses a nickname (3 to 30 characters) and a
// password (6 to 16), and the account is created with the number and the accepted SMS code.
// Success stores the number and password as the login's user name and password, tells the
// login screen (ZunoLiveRegisterSuccessNotification), closes the flow and shows "注册成功".
//
// Main thread only; the registration call runs on the passport calls' background queue.
class ZunoSettingPassWordViewController : public ui::ViewController, public ui::TextFieldDelegate {
 public:
  static constexpr gfx::Color kSeparator = gfx::Color::rgb(231, 231, 231);
  static constexpr gfx::Color kOutline = gfx::Color::rgb(228, 228, 228);
  // What the tip says of a field beyond its bound (the placeholders give both bounds).
  static constexpr const char* kNickTooLongText = "昵称不能超过30个字符";
  static constexpr const char* kPasswordTooLongText = "密码不能超过16位";

  ZunoSettingPassWordViewController();
  static std::shared_ptr<ZunoSettingPassWordViewController>
  initWithTelNum(const std::string& telNum, int64_t country, const std::string& captcha);
  std::string className() const override { return "ZunoSettingPassWordViewController"; }

  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  void loadView() override;
  void viewDidLoad() override;
  // Typing starts in the first field on arrival.
  void viewDidAppear(bool animated) override;

  void onClickcompleteBtn();
  void onRegisterByTelReturn(const ZunoStatus& status);
  void onNextToPassword();

  // ui::TextFieldDelegate
  bool shouldChangeCharactersInRange(ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  const std::string& telNum() const { return telNum_; }
  int64_t countryID() const { return countryID_; }
  const std::string& captcha() const { return captcha_; }
  std::shared_ptr<ui::Label> tipLab() const { return tipLab_; }
  std::shared_ptr<ui::Button> completeBtn() const { return completeBtn_; }
  std::shared_ptr<ui::View> infoInputView() const { return infoInputView_; }
  std::shared_ptr<ui::TextField> nickNameField() const { return nickNameField_; }
  std::shared_ptr<ui::TextField> passWordField() const { return passWordField_; }
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView() const { return indicatorView_; }

 private:
  std::weak_ptr<ZunoSettingPassWordViewController> weakSelf();

  std::string telNum_;
  int64_t countryID_ = 0;
  std::string captcha_;
  // The form's request is on its way: "完成" and Return send no second one until it is answered.
  bool sending_ = false;
  std::shared_ptr<ui::Label> tipLab_;
  std::shared_ptr<ui::Button> completeBtn_;
  std::shared_ptr<ui::View> infoInputView_;
  std::shared_ptr<ui::ImageView> infoInputShadowsView_;
  std::shared_ptr<ui::TextField> nickNameField_;
  std::shared_ptr<ui::TextField> passWordField_;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
};
