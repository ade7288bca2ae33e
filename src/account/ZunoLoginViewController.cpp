#include "account/ZunoLoginViewController.h"

#include <algorithm>
#include <map>

#include "account/ZunoPhoneFlows.h"
#include "model/ZunoBundleInfo.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLoginKey.h"
#include "model/ZunoLoginResponse.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormat.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/AttributedString.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "service/ZunoLoginApi.h"
#include "uikit/ProgressHUD.h"

namespace {

// Sends `events` of `control` to a member of the screen, as long as the screen exists.
void bindAction(ui::Control& control,
                uint32_t events,
                std::weak_ptr<ZunoLoginViewController> weak,
                void (ZunoLoginViewController::*member)()) {
  control.addAction(
      [weak, member](ui::Control&, uint32_t) {
        if (auto self = weak.lock())
          ((*self).*member)();
      },
      events);
}

bool loginAllowed(const std::string& name, const std::string& password) {
  return base::Text::utf16Length(name) >= 1 && base::Text::utf16Length(password) >= 6;
}

// Both outcomes of a login request go to requestFinished(): the reply, or what the failure
// brought (the refused reply, or nothing).
ZunoLoginApi::SuccessBlock finishedBlock(std::weak_ptr<ZunoLoginViewController> weak) {
  return [weak](const ZunoResultPtr& result) {
    if (auto self = weak.lock())
      self->requestFinished(result);
  };
}

ZunoLoginApi::FailBlock refusedBlock(std::weak_ptr<ZunoLoginViewController> weak) {
  return [weak](const ZunoErrorPtr& error, const ZunoResultPtr& reply) {
    if (auto self = weak.lock())
      self->requestFinished(reply, error);
  };
}

// The header band above the form grows with the screen's longer side.
double headerHeightFor(gfx::Size size) {
  return std::max(size.width, size.height) * 220.0 / 568.0;
}

}  // namespace

ZunoLoginViewController::ZunoLoginViewController() = default;

ZunoLoginViewController::~ZunoLoginViewController() = default;

std::weak_ptr<ZunoLoginViewController> ZunoLoginViewController::weakSelf() {
  return std::static_pointer_cast<ZunoLoginViewController>(shared_from_this());
}

bool ZunoLoginViewController::isShortPhone() {
  auto& screen = ui::Screen::main();
  gfx::Size size = screen.bounds().size;
  return screen.idiom() != ui::UserInterfaceIdiom::Pad && std::max(size.width, size.height) < 568;
}

std::string ZunoLoginViewController::getCurrentTime() {
  return base::DateFormat::format(base::Clock::current().wallTime(), "yyyy-MM-dd HH:mm:ss",
                                  base::DateFormat::Zone::local());
}

std::string ZunoLoginViewController::errorText(int64_t code, const std::string& serverMessage) {
  static const std::map<int64_t, std::string> texts = {
      {-106, "帐号未激活"},
      {-503, "调用速度过快"},
      {-625, "密码错误次数过多"},
      {-626, "用户不存在"},
      {-627, "密码错误"},
      {-628, "密码太弱"},
      {-652, "用户名与手机号重复，请联系管理员"},
      {-662, "加密后的密码已过期"},
  };
  auto found = texts.find(code);
  return found != texts.end() ? found->second : serverMessage;
}

// The interface file's layout, built in code: a full-screen background, a header whose height
// follows the screen, and the form (fields, dividers, buttons) whose top is the one position
// that editing moves. Widths follow the screen's as the interface file's springs would: a
// screen made while the interface still stands in landscape (a log-out after a landscape
// broadcast) is laid out upright once the interface turns back.
void ZunoLoginViewController::loadView() {
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(kNavigationBlue);
  setView(root);
  double w = b.size.width;

  backgroundImageView_ = std::make_shared<ui::ImageView>(
      gfx::Image::named("login_background", ui::Screen::main().scale()));
  backgroundImageView_->setFrame(b);
  backgroundImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  backgroundImageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                            ui::AutoresizingFlexibleHeight);
  root->addSubview(backgroundImageView_);

  header_ = ui::View::make({0, 0, w, 0});
  header_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(header_);

  avatar_ = std::make_shared<ui::ImageView>(gfx::Rect{(w - 70) / 2, 0, 70, 70});
  avatar_->setImage(gfx::Image::named("login_avatar", ui::Screen::main().scale()));
  avatar_->setBackgroundColor(gfx::Color::whiteColor());
  avatar_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                               ui::AutoresizingFlexibleRightMargin);
  root->addSubview(avatar_);

  form_ = ui::View::make({0, kRestPosition, w, 260});
  form_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(form_);
  const double margin = 38, fieldW = w - 2 * margin;
  userNameTextfield_ = std::make_shared<ui::TextField>(gfx::Rect{margin, 0, fieldW, 40});
  form_->addSubview(userNameTextfield_);
  devideView_ = ui::View::make({margin, 40, fieldW, 1});
  form_->addSubview(devideView_);
  passwordTextfield_ = std::make_shared<ui::TextField>(gfx::Rect{margin, 50, fieldW, 40});
  form_->addSubview(passwordTextfield_);
  devideView2_ = ui::View::make({margin, 90, fieldW, 1});
  form_->addSubview(devideView2_);

  loginBtn_ = ui::Button::make();
  loginBtn_->setFrame({margin, 115, fieldW, 40});
  loginBtn_->setTitle("登录");
  loginBtn_->setTitleColor(kNavigationBlue);
  loginBtn_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateDisabled);
  form_->addSubview(loginBtn_);

  registerBtn_ = ui::Button::make();
  registerBtn_->setFrame({margin, 167, fieldW, 40});
  registerBtn_->setTitle("注册");
  form_->addSubview(registerBtn_);

  resetPasswordBtn_ = ui::Button::make();
  resetPasswordBtn_->setFrame({w - margin - 80, 215, 80, 24});
  resetPasswordBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
  resetPasswordBtn_->titleLabel()->setFont(gfx::Font::systemFont(12));
  resetPasswordBtn_->setTitleColor(gfx::Color::whiteColor());
  resetPasswordBtn_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  form_->addSubview(resetPasswordBtn_);
  for (ui::View* v :
       {static_cast<ui::View*>(userNameTextfield_.get()), devideView_.get(),
        static_cast<ui::View*>(passwordTextfield_.get()), devideView2_.get(),
        static_cast<ui::View*>(loginBtn_.get()), static_cast<ui::View*>(registerBtn_.get())})
    v->setAutoresizingMask(ui::AutoresizingFlexibleWidth);

  versionLabel_ = std::make_shared<ui::Label>(gfx::Rect{0, b.size.height - 30, w, 20});
  versionLabel_->setTextAlignment(gfx::TextAlignment::Center);
  versionLabel_->setFont(gfx::Font::systemFont(11));
  versionLabel_->setTextColor(kLightBlue);
  versionLabel_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin |
                                     ui::AutoresizingFlexibleWidth);
  root->addSubview(versionLabel_);
}

void ZunoLoginViewController::setFormPosition(double y) {
  formPosition_ = y;
  gfx::Rect f = form_->frame();
  f.origin.y = y;
  form_->setFrame(f);
  gfx::Rect a = avatar_->frame();
  a.origin.y = y - a.size.height - 25;
  avatar_->setFrame(a);
}

void ZunoLoginViewController::viewDidLoad() {
  auto& config = ZunoLiveConfig::sharedConfig();
  auto& screen = ui::Screen::main();
  gfx::Size size = screen.bounds().size;

  setFormPosition(isShortPhone() ? kShortRestPosition : kRestPosition);

  auto weak = weakSelf();
  registerObserver_ = base::ObserverToken(
      base::NotificationCenter::defaultCenter(),
      base::NotificationCenter::defaultCenter().addObserver(
          this, ZunoLiveRegisterSuccessNotification, nullptr,
          base::bindWeak(weak, [](ZunoLoginViewController& self, const base::Notification&) {
            self.registerSuccess();
          })));

  versionLabel_->setText("v " + ZunoBundleInfo::shortVersionString() + "." +
                         ZunoLiveConfig::appVersion());

  headerHeight_ = headerHeightFor(size);
  gfx::Rect h = header_->frame();
  h.size.height = headerHeight_;
  header_->setFrame(h);

  auto placeholderStyle = [](ui::TextField& field, const std::string& text) {
    field.setPlaceholder(text);
    field.setPlaceholderColor(kLightBlue);
    field.setPlaceholderFont(gfx::Font::systemFont(13));
  };
  placeholderStyle(*userNameTextfield_, "手机号/邮箱");
  placeholderStyle(*passwordTextfield_, "密码");

  for (auto* field : {userNameTextfield_.get(), passwordTextfield_.get()}) {
    field->setFont(gfx::Font::systemFont(12));
    field->setTextColor(gfx::Color::whiteColor());
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setDelegate(std::static_pointer_cast<ZunoLoginViewController>(shared_from_this()));
  }
  userNameTextfield_->setKeyboardType(ui::KeyboardType::EmailAddress);
  passwordTextfield_->setKeyboardType(ui::KeyboardType::Default);
  passwordTextfield_->setSecureTextEntry(true);
  bindAction(*userNameTextfield_, ui::ControlEventEditingChanged, weak,
             &ZunoLoginViewController::usernameDidChange);
  bindAction(*passwordTextfield_, ui::ControlEventEditingChanged, weak,
             &ZunoLoginViewController::passwordDidChange);

  devideView_->setBackgroundColor(kLightBlue);
  devideView2_->setBackgroundColor(kLightBlue);
  avatar_->setCornerRadius(avatar_->frame().size.height / 2);
  avatar_->setClipsToBounds(true);
  avatar_->setAlpha(0);

  loginBtn_->setEnabled(false);
  loginBtn_->setBackgroundColor(kLightBlue);
  loginBtn_->setCornerRadius(3);
  bindAction(*loginBtn_, ui::ControlEventTouchUpInside, weak, &ZunoLoginViewController::loginBtn);

  registerBtn_->setTitleColor(kLightBlue);
  registerBtn_->setCornerRadius(3);
  registerBtn_->setClipsToBounds(true);
  registerBtn_->setBorderWidth(1);
  registerBtn_->setBorderColor(kLightBlue);
  bindAction(*registerBtn_, ui::ControlEventTouchUpInside, weak,
             &ZunoLoginViewController::registerBtn);

  refill();

  gfx::AttributedString underlined("忘记密码");
  underlined.setForegroundColor(gfx::Color::whiteColor());
  underlined.setFont(gfx::Font::systemFont(12));
  underlined.setUnderline({0, underlined.length()}, gfx::UnderlineStyle::Single);
  resetPasswordBtn_->setAttributedTitle(underlined);
  bindAction(*resetPasswordBtn_, ui::ControlEventTouchUpInside, weak,
             &ZunoLoginViewController::resetPassword);

  // A landscape session restored at launch leaves the interface turned: turn it back.
  if (config.isAutoLogin() && !config.isLiveVertical())
    turnBackToPortrait();
}

void ZunoLoginViewController::turnBackToPortrait() {
  auto& screen = ui::Screen::main();
  allowAutorotate_ = true;
  screen.setOrientation(ui::InterfaceOrientation::LandscapeRight);
  screen.setOrientation(ui::InterfaceOrientation::Portrait);
  base::DispatchQueue::main()->after(0.3, [weak = weakSelf()] {
    if (auto self = weak.lock())
      self->allowAutorotate_ = false;
  });
}

void ZunoLoginViewController::refill() {
  auto& config = ZunoLiveConfig::sharedConfig();
  auto name = config.username();
  auto password = config.password();
  if (!name || !password)
    return;
  userNameTextfield_->setText(*name);
  passwordTextfield_->setText(*password);
  if (loginAllowed(*name, *password)) {
    loginBtn_->setEnabled(true);
    loginBtn_->setBackgroundColor(gfx::Color::whiteColor());
  }
}

void ZunoLoginViewController::registerSuccess() {
  refill();
}

void ZunoLoginViewController::applyLoginRule() {
  bool on = loginAllowed(userNameTextfield_->text(), passwordTextfield_->text());
  loginBtn_->setEnabled(on);
  loginBtn_->setBackgroundColor(on ? gfx::Color::whiteColor() : kLightBlue);
}

void ZunoLoginViewController::didLogOut() {
  // A log-out after a landscape broadcast may come back with the interface still turned (this
  // screen made the root anew); the login screen is laid out for portrait only.
  turnToSupportedOrientation();
  passwordTextfield_->setText("");
  endEditing();
  applyLoginRule();
}

void ZunoLoginViewController::usernameDidChange() {
  applyLoginRule();
}

void ZunoLoginViewController::passwordDidChange() {
  applyLoginRule();
}

void ZunoLoginViewController::loginBtn() {
  if (loggingIn_)
    return;
  loggingIn_ = true;
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setUsername(userNameTextfield_->text());
  config.setPassword(passwordTextfield_->text());
  lastFailure_.reset();
  ProgressHUD::show("登录中");
  auto weak = weakSelf();
  ZunoLoginApi::getLoginKey(
      [weak](const ZunoResultPtr& result) {
        auto self = weak.lock();
        auto key = result ? result->modelAs<ZunoLoginKey>() : nullptr;
        if (!self)
          return;
        if (!key) {
          self->keyRequestFailed(nullptr);
          return;
        }
        self->loginWithHash(key->hash, key->key);
      },
      // Without a key nothing was tried: say why instead of leaving the anchor guessing.
      [weak](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (auto self = weak.lock())
          self->keyRequestFailed(error);
        else
          ProgressHUD::showError(failureText(error));
      });
}

void ZunoLoginViewController::keyRequestFailed(const ZunoErrorPtr& error) {
  loggingIn_ = false;
  lastFailure_ = Failure{0, failureText(error)};
  ProgressHUD::showError(lastFailure_->text);
  typeOnAfterFailure();
}

void ZunoLoginViewController::typeOnAfterFailure() {
  // A phone's keyboard stays down until the anchor taps a field. At a desktop a click on "登录"
  // (or the closed captcha) has ended the typing, and Return would do nothing until a click; a
  // screen opened over this one, or a field anywhere that has the typing, keeps it.
  if (ui::Keyboard::shared().hasOnScreenKeyboard() || !isViewLoaded() ||
      presentedViewController() || ui::Responder::currentFirstResponder())
    return;
  passwordTextfield_->becomeFirstResponder();
}

std::string ZunoLoginViewController::failureText(const ZunoErrorPtr& error) {
  if (error) {
    if (const auto& words = error->mMsg(); words && !words->empty())
      return *words;
    if (auto text = error->descriptionEntry(); text && !text->empty())
      return *text;
  }
  return kUnreachableText;
}

void ZunoLoginViewController::loginWithHash(const std::string& hash, const std::string& key) {
  auto weak = weakSelf();
  ZunoLoginApi::loginWithHash(hash, key, userNameTextfield_->text(), passwordTextfield_->text(),
                              finishedBlock(weak), refusedBlock(weak));
}

void ZunoLoginViewController::loginWithCaptcha(const std::string& captcha,
                                               const std::string& hash,
                                               const std::string& key) {
  auto weak = weakSelf();
  ZunoLoginApi::loginWithHash(hash, key, userNameTextfield_->text(), passwordTextfield_->text(),
                              captcha, finishedBlock(weak), refusedBlock(weak));
}

void ZunoLoginViewController::requestFinished(const ZunoResultPtr& result,
                                              const ZunoErrorPtr& error) {
  loggingIn_ = false;
  int64_t code = 0;
  std::string message;
  std::shared_ptr<ZunoLoginResponse> response =
      result ? result->modelAs<ZunoLoginResponse>() : nullptr;
  bool refused = false;
  if (response) {
    code = response->code;
    message = response->message;
  } else {
    refused = true;
    if (result) {
      if (result->kind() == ZunoResult::Kind::Dictionary) {
        const base::Value& reply = result->value();
        if (const base::Value* c = reply.find("code"))
          code = c->intValue();
        if (const base::Value* m = reply.find("message"); m && !m->isNull())
          message = m->stringValue();
      } else if (result->kind() == ZunoResult::Kind::Object) {
        code = result->object()["code"].integerValue();
        message = result->object()["message"].scalarText().value_or("");
      }
    }
  }
  // A failure never counts as a success: without a code it takes the server's message, and
  // without any reply the transport's reason.
  if (refused && code == 0)
    code = INT64_MIN;
  if (refused && !result)
    message = failureText(error);

  // A success that names no session would store an empty key and leave every later call to
  // fail quietly: it is a failed login, told as one.
  if (code == 0 && (response->access_key.empty() || response->mid <= 0)) {
    code = INT64_MIN;
    message = kIncompleteLoginText;
  }
  // Nor is one whose key no session of the site has: kept, it would be cut and sent with every
  // later request, and refused there, far from its cause.
  if (code == 0 && response->access_key.size() > ZunoLoginResponse::kMaxAccessKeyBytes) {
    code = INT64_MIN;
    message = kUnusableKeyText;
  }
  if (code == 0) {
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setMid(std::to_string(response->mid));
    config.setAccessKey(response->access_key);
    config.setExpires(response->expires);
    loginSuccess();
    return;
  }
  if (code == -105) {
    // A spinner still up stays, under the dialog, which lies above everything in the window.
    const bool wrongCaptcha = captchaView_ && captchaView_->isShow();
    if (wrongCaptcha) {
      captchaView_->close();
      ProgressHUD::showError("验证码错误");
    } else {
      // Escape on the dialog gives the typing back to the field it came from.
      typingField_.reset();
      for (const auto& field : {userNameTextfield_, passwordTextfield_}) {
        if (field->isFirstResponder())
          typingField_ = field;
      }
    }
    captchaView_ = std::make_shared<ZunoCaptchaView>(ui::Screen::main().bounds());
    captchaView_->setDelegate(
        std::static_pointer_cast<ZunoLoginViewController>(shared_from_this()));
    captchaView_->show();
    // The new card covers the HUD's "验证码错误": the card says it too, or the anchor would only
    // see a new picture without knowing why.
    if (wrongCaptcha)
      captchaView_->showSubmitFailure("验证码错误");
    return;
  }
  std::string text = errorText(code, message);
  lastFailure_ = Failure{result && code != INT64_MIN ? code : 0, text};
  if (captchaView_ && captchaView_->isShow()) {
    captchaView_->close();
    endEditing();
  }
  ProgressHUD::showError(text);
  typeOnAfterFailure();
}

void ZunoLoginViewController::loginSuccess() {
  if (captchaView_ && captchaView_->isShow())
    captchaView_->close();
  ProgressHUD::showSuccess("登录成功");
  auto weak = weakSelf();
  if (auto navigator = ZunoNavigator::shared())
    navigator->presentAfterLogin(*this, base::bindWeak(weak, &ZunoLoginViewController::endEditing));
}

void ZunoLoginViewController::didDoneCaptchaInput(const std::string& text) {
  if (loggingIn_)
    return;
  loggingIn_ = true;
  auto weak = weakSelf();
  ZunoLoginApi::getLoginKey(
      [weak, text](const ZunoResultPtr& result) {
        auto self = weak.lock();
        if (!self)
          return;
        auto key = result ? result->modelAs<ZunoLoginKey>() : nullptr;
        if (key)
          self->loginWithCaptcha(text, key->hash, key->key);
        else
          self->captchaSubmitFailed(nullptr);
      },
      [weak](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        if (auto self = weak.lock())
          self->captchaSubmitFailed(error);
      });
}

void ZunoLoginViewController::captchaSubmitFailed(const ZunoErrorPtr& error) {
  // The dialog says why and takes the next try; the spinner of the first attempt goes.
  loggingIn_ = false;
  lastFailure_ = Failure{0, failureText(error)};
  ProgressHUD::dismiss();
  if (captchaView_ && captchaView_->isShow())
    captchaView_->showSubmitFailure(failureText(error));
  else
    ProgressHUD::showError(failureText(error));
}

void ZunoLoginViewController::clickCancelAction() {
  ProgressHUD::dismiss();
  // Typing goes on where it was when the captcha interrupted it (Return logs in again).
  if (auto field = typingField_.lock(); field && field->becomeFirstResponder())
    return;
  endEditing();
}

void ZunoLoginViewController::textFieldDidBeginEditing(ui::TextField& field) {
  (void)field;
  backgroundImageView_->setAlpha(0);
  bool shortPhone = isShortPhone();
  // The form rises to clear a keyboard on the screen. Where there is none (a desktop window),
  // it stays: a click must land on the field drawn where it was clicked.
  bool rise = ui::Keyboard::shared().hasOnScreenKeyboard();
  auto weak = weakSelf();
  ui::View::animate(0.5, base::bindWeak(weak, [shortPhone, rise](ZunoLoginViewController& self) {
                      if (rise)
                        self.setFormPosition(shortPhone ? kShortEditingPosition : kEditingPosition);
                      if (!shortPhone)
                        self.avatar_->setAlpha(1);
                    }));
}

bool ZunoLoginViewController::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  if (!isViewLoaded() || !loginBtn_->isEnabled())
    return false;
  loginBtn();
  return true;
}

bool ZunoLoginViewController::handleKeyCommand(ui::KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  if (command != ui::KeyCommand::Escape || !isViewLoaded() ||
      !(userNameTextfield_->isFirstResponder() || passwordTextfield_->isFirstResponder()))
    return false;
  endEditing();
  return true;
}

bool ZunoLoginViewController::textFieldShouldReturn(ui::TextField& field) {
  if (&field == userNameTextfield_.get()) {
    passwordTextfield_->becomeFirstResponder();
  } else if (&field == passwordTextfield_.get()) {
    if (loginBtn_->isEnabled())
      loginBtn();
    else
      endEditing();
  }
  return true;
}

void ZunoLoginViewController::endEditing() {
  if (!isViewLoaded())
    return;
  setFormPosition(isShortPhone() ? kShortRestPosition : kRestPosition);
  avatar_->setAlpha(0);
  backgroundImageView_->setAlpha(1);
  view()->endEditing(true);
}

void ZunoLoginViewController::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
  (void)touches;
  (void)event;
  endEditing();
}

void ZunoLoginViewController::registerBtn() {
  ZunoPhoneFlows::presentRegistration(*this);
}

void ZunoLoginViewController::resetPassword() {
  ZunoPhoneFlows::presentPasswordReset(*this);
}
