#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/ZunoCaptchaView.h"
#include "account/ZunoCaptchaViewDelegate.h"
#include "model/ZunoError.h"
#include "model/ZunoResult.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ZunoLoginKey;

inline constexpr const char* ZunoLiveRegisterSuccessNotification =
    "ZunoLiveRegisterSuccessNotification";

// The login screen: user name and password; each attempt fetches a fresh login key and sends
// the password RSA-encrypted behind the key's hash. A captcha demand (-105) opens the picture
// captcha; success stores the session and presents the screen after login over this one.
//
// One login at a time: while an attempt's requests are on their way (the key, the login, or a
// typed captcha's), the button and Return start no other; the attempt's outcome, whatever it
// is, lets the next one start.
class ZunoLoginViewController : public ui::ViewController,
                                public ui::TextFieldDelegate,
                                public ZunoCaptchaViewDelegate {
 public:
  static constexpr gfx::Color kLightBlue = gfx::Color::rgb(169, 223, 244);
  static constexpr gfx::Color kNavigationBlue = gfx::Color::rgb(13, 183, 246);
  static constexpr double kRestPosition = 278;
  static constexpr double kShortRestPosition = 200;
  static constexpr double kEditingPosition = 115;
  static constexpr double kShortEditingPosition = 30;

  ZunoLoginViewController();
  ~ZunoLoginViewController() override;
  std::string className() const override { return "ZunoLoginViewController"; }

  bool shouldAutorotate() const override { return allowAutorotate_; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  void loadView() override;
  void viewDidLoad() override;

  void registerSuccess();
  static std::string getCurrentTime();
  void loginBtn();
  // An attempt's requests are on their way.
  bool isLoggingIn() const { return loggingIn_; }
  void registerBtn();
  void resetPassword();
  void usernameDidChange();
  void passwordDidChange();
  void loginWithHash(const std::string& hash, const std::string& key);
  // The outcome of a login request: a ZunoLoginResponse, a refused reply, or nothing (then
  // `error` tells why).
  void requestFinished(const ZunoResultPtr& result, const ZunoErrorPtr& error = nullptr);
  void loginSuccess();
  void endEditing();
  void loginWithCaptcha(const std::string& captcha,
                        const std::string& hash,
                        const std::string& key);

  // Return with no field typing (the form filled in for the anchor, after registering) logs in
  // when the form allows it, as Return in the password field does.
  bool insertNewline() override;
  // Escape ends the typing and puts the form back at rest, as a tap outside the fields does;
  // the screen has nowhere to go back to. Without typing it is not taken.
  bool handleKeyCommand(ui::KeyCommand command) override;

  // ui::TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  // ZunoCaptchaViewDelegate
  void didDoneCaptchaInput(const std::string& text) override;
  void refreshWith3rd() override {}
  void clickCancelAction() override;

  void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;

  // The text shown for a refused login's code (the server's message for codes not listed).
  static std::string errorText(int64_t code, const std::string& serverMessage);
  // What a request that got no usable reply shows: the words its error carries ("m_msg"), its
  // own reason, or kUnreachableText.
  static std::string failureText(const ZunoErrorPtr& error);
  static constexpr const char* kUnreachableText = "电波无法到达哟";
  // What a success reply without an access key or account id shows.
  static constexpr const char* kIncompleteLoginText = "登录失败：服务器未返回登录凭据";
  // What a success reply whose access key is longer than any the site issues shows.
  static constexpr const char* kUnusableKeyText = "登录失败：服务器返回的登录凭据无效";
  // The last failed attempt as shown: the server's refusal code (0 when no reply came) and the
  // text. Empty while no attempt has failed. (Tools that drive the screen report it.)
  struct Failure {
    int64_t code = 0;
    std::string text;
  };
  const std::optional<Failure>& lastFailure() const { return lastFailure_; }
  // Back from the screen after login by a log-out: the password is emptied (the user name
  // stays) and the form returns to rest.
  void didLogOut();
  // A device that is not a pad whose longer screen side is under 568 points.
  static bool isShortPhone();

  std::shared_ptr<ZunoCaptchaView> captchaView() const { return captchaView_; }
  std::shared_ptr<ui::TextField> userNameTextfield() const { return userNameTextfield_; }
  std::shared_ptr<ui::TextField> passwordTextfield() const { return passwordTextfield_; }
  std::shared_ptr<ui::Button> loginButton() const { return loginBtn_; }
  std::shared_ptr<ui::Button> registerButton() const { return registerBtn_; }
  std::shared_ptr<ui::Button> resetPasswordButton() const { return resetPasswordBtn_; }
  std::shared_ptr<ui::ImageView> avatar() const { return avatar_; }
  std::shared_ptr<ui::ImageView> backgroundImageView() const { return backgroundImageView_; }
  std::shared_ptr<ui::Label> versionLabel() const { return versionLabel_; }
  // The form's vertical position and the header's height.
  double textfieldConstraints() const { return formPosition_; }
  double heightConstraints() const { return headerHeight_; }
  bool allowAutorotate() const { return allowAutorotate_; }

 private:
  void applyLoginRule();
  void turnBackToPortrait();
  void captchaSubmitFailed(const ZunoErrorPtr& error);
  void keyRequestFailed(const ZunoErrorPtr& error);
  // At a desktop, after a failed attempt the password takes the typing unless something else
  // has it, so that Return tries again once it is mended.
  void typeOnAfterFailure();
  void setFormPosition(double y);
  void refill();
  std::weak_ptr<ZunoLoginViewController> weakSelf();

  std::shared_ptr<ZunoCaptchaView> captchaView_;
  std::shared_ptr<ui::ImageView> backgroundImageView_;
  std::shared_ptr<ui::View> header_;
  std::shared_ptr<ui::View> form_;
  std::shared_ptr<ui::TextField> userNameTextfield_;
  std::shared_ptr<ui::TextField> passwordTextfield_;
  std::shared_ptr<ui::ImageView> avatar_;
  std::shared_ptr<ui::View> devideView_;
  std::shared_ptr<ui::View> devideView2_;
  std::shared_ptr<ui::Button> loginBtn_;
  std::shared_ptr<ui::Button> registerBtn_;
  std::shared_ptr<ui::Button> resetPasswordBtn_;
  std::shared_ptr<ui::Label> versionLabel_;
  std::optional<Failure> lastFailure_;
  bool loggingIn_ = false;
  // The login field that had the typing when the captcha took it: it has it back when the
  // captcha is cancelled.
  std::weak_ptr<ui::TextField> typingField_;
  bool allowAutorotate_ = false;
  double formPosition_ = kRestPosition;
  double headerHeight_ = 0;
  base::ObserverToken registerObserver_;
};
