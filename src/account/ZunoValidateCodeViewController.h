#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "account/ZunoCaptchaView.h"
#include "account/ZunoCaptchaViewDelegate.h"
#include "platform/base/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/ZunoStatus.h"

// The SMS code screen of both phone flows: the anchor types the code sent to the number and
// may have it sent again once a 60-second countdown has run out. A code the passport service
// accepts leads, for a registration, to the password screen and, for a reset, to the reset
// screen. A resend may be answered with a captcha demand (-105), which opens the captcha.
//
// Main thread only. The countdown is one repeating 1 s timer on the main run loop, which holds
// this screen only weakly: a new countdown stops the old one first, and the screen stops it
// when it goes away.
class ZunoValidateCodeViewController : public ui::ViewController,
                                       public ui::TextFieldDelegate,
                                       public ZunoCaptchaViewDelegate {
 public:
  static constexpr int64_t kRetryDuration = 60;
  static constexpr gfx::Color kOutline = gfx::Color::rgb(225, 225, 225);
  static constexpr gfx::Color kCountingTitle = gfx::Color::rgb(114, 114, 114);
  static constexpr gfx::Color kReadyTitle = gfx::Color::rgb(222, 105, 140);

  ZunoValidateCodeViewController();
  ~ZunoValidateCodeViewController() override;
  // The registration route (`isBindPhone` is kept and not read) and the reset route.
  static std::shared_ptr<ZunoValidateCodeViewController> initWithTelNumBindPhone(
      const std::string& telNum,
      int64_t country,
      const std::string& countryNum,
      bool isBindPhone);
  static std::shared_ptr<ZunoValidateCodeViewController> initWithTelNumReSetPWD(
      const std::string& telNum,
      int64_t country,
      const std::string& countryNum,
      bool isReSetPWD);
  std::string className() const override { return "ZunoValidateCodeViewController"; }

  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  void loadView() override;
  void viewDidLoad() override;

  void timerFireMethod();
  void onClickretryBtn();
  void onClickNextBtn();
  void onsendCaptchaReturn(const ZunoStatus& status);
  void oncheckCaptchaReturn(const ZunoStatus& status);

  // The code is the page's one field: it has the focus on arrival.
  void viewDidAppear(bool animated) override;
  // Return with the typing ended goes on as Return in the code does.
  bool insertNewline() override;
  // ui::TextFieldDelegate
  // Return goes on as "下一步" does, when it is on.
  bool textFieldShouldReturn(ui::TextField& field) override;
  bool shouldChangeCharactersInRange(ui::TextField& field,
                                     gfx::TextRange range,
                                     const std::string& replacement) override;
  // ZunoCaptchaViewDelegate
  void didDoneCaptchaInput(const std::string& text) override;
  void refreshWith3rd() override {}
  // The typing goes back to the field the captcha interrupted.
  void clickCancelAction() override;

  const std::string& telNum() const { return telNum_; }
  int64_t countryID() const { return countryID_; }
  const std::string& countryNum() const { return countryNum_; }
  bool isReSetPWD() const { return isReSetPWD_; }
  int64_t retryDuration() const { return retryDuration_; }
  bool isCountingDown() const { return timer_ && timer_->isValid(); }
  std::shared_ptr<base::Timer> countdownTimer() const { return timer_; }
  bool isiPone4() const { return isiPone4_; }
  std::shared_ptr<ZunoCaptchaView> captchaView() const { return captchaView_; }
  std::shared_ptr<ui::Label> tipLab() const { return tipLab_; }
  std::shared_ptr<ui::Label> numLab() const { return numLab_; }
  std::shared_ptr<ui::TextField> codeField() const { return codeField_; }
  std::shared_ptr<ui::ImageView> codeFieldShadowsView() const { return codeFieldShadowsView_; }
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView() const { return indicatorView_; }
  std::shared_ptr<ui::Button> retryBtn() const { return retryBtn_; }
  std::shared_ptr<ui::Button> nextBtn() const { return nextBtn_; }

 private:
  // Stops any running countdown, then counts down from 60 again.
  void startCountdown(bool tickNow);
  void stopCountdown();
  void setRetryTitle(const std::string& title, gfx::Color color);
  void sendCode(const std::string& captcha);
  std::weak_ptr<ZunoValidateCodeViewController> weakSelf();

  std::string telNum_;
  int64_t countryID_ = 0;
  std::string countryNum_;
  bool isReSetPWD_ = false;
  bool isBindPhone_ = false;
  int64_t retryDuration_ = 0;
  bool isiPone4_ = false;
  std::shared_ptr<base::Timer> timer_;
  std::shared_ptr<ZunoCaptchaView> captchaView_;
  std::shared_ptr<ui::Label> tipLab_;
  std::shared_ptr<ui::Label> numLab_;
  std::shared_ptr<ui::TextField> codeField_;
  std::shared_ptr<ui::ImageView> codeFieldShadowsView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<ui::Button> retryBtn_;
  std::shared_ptr<ui::Button> nextBtn_;
};
