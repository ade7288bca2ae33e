#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "account/ZunoAgreementViewController.h"
#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "account/ZunoResetPWDViewController.h"
#include "account/ZunoSettingPassWordViewController.h"
#include "account/ZunoValidateCodeViewController.h"
#include "app/ZunoWindow.h"
#include "model/ZunoLiveRoomInfo.h"
#include "platform/base/Clock.h"
#include "platform/base/Text.h"
#include "platform/ui/NavigationController.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

constexpr double kSettle = 0.5;  // longer than any push, presentation or picker slide

// Types the way the keyboard does: through the field's delegate.
void typeInto(ui::TextField& field, const std::string& text) {
  field.replaceRange({0, base::Text::utf16Length(field.text())}, text);
}

void tap(ui::Button& button) {
  button.sendActionsForControlEvents(ui::ControlEventTouchUpInside);
}

class PhoneFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    login_ = std::make_shared<ZunoLoginViewController>();
    window_->setRootViewController(login_);
    window_->makeKeyAndVisible();
  }

  std::shared_ptr<ui::NavigationController> flow() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(login_->presentedViewController());
  }
  template <class T>
  std::shared_ptr<T> top() const {
    auto nav = flow();
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
  }
  // Waits for background work while letting the manual clock finish animations.
  bool waitFor(const std::function<bool()>& predicate) {
    return ZunoShellTestSite::waitFor([&] {
      clock_.advance(0.05);
      return predicate();
    });
  }
  std::string hudText() const {
    auto label = ProgressHUD::shared()->label();
    return label ? label->text() : std::string();
  }
  std::string captchaAnswer() {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().captchaAnswer;
  }
  size_t requests(const std::string& path) { return site_.http().requestsTo(path).size(); }

  // Opens the registration, or the password reset, at its phone screen.
  std::shared_ptr<ZunoRegisterViewController> openFlow(bool reset) {
    if (reset)
      login_->resetPassword();
    else
      login_->registerBtn();
    clock_.advance(kSettle);
    return top<ZunoRegisterViewController>();
  }
  // Opens the flow and asks for a code for `tel` up to the captcha dialog.
  std::shared_ptr<ZunoRegisterViewController> askForCode(bool reset, const std::string& tel) {
    auto screen = openFlow(reset);
    if (!screen)
      return nullptr;
    typeInto(*screen->numberField(), tel);
    tap(*screen->getValidateCodeBtn());
    return screen;
  }
  // Opens the country picker with a tap on the country row, turns it `rows` rows down the list
  // (up for a negative count) with the mouse wheel, a notch a row, and puts it away with a
  // second tap on the row.
  void turnCountryPicker(ZunoRegisterViewController& screen, int rows) {
    tap(*screen.countryButton());
    clock_.advance(kSettle);
    ASSERT_TRUE(screen.isPickerShow());
    auto picker = screen.selectPickerView();
    const gfx::Point centre = picker->convertPointTo(picker->bounds().center(), nullptr);
    for (int i = 0; i < std::abs(rows); ++i)
      ASSERT_TRUE(window_->sendWheel(centre, rows > 0 ? -1 : 1));
    tap(*screen.countryButton());
    clock_.advance(kSettle);
    ASSERT_FALSE(screen.isPickerShow());
  }

  ZunoShellTestSite site_;
  base::ScopedManualClock clock_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoLoginViewController> login_;
};

TEST_F(PhoneFlowTest, CodeButtonFollowsTheNumberLengthForTheChosenCountry) {
  login_->registerBtn();
  clock_.advance(kSettle);
  auto screen = top<ZunoRegisterViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "注册账号");
  EXPECT_EQ(screen->countryID(), 1);
  EXPECT_EQ(screen->countryNumLab()->text(), "+86");
  struct Case {
    std::string number;
    bool enabled;
  };
  for (const Case& c : std::vector<Case>{
           {"1380000000", false}, {"13800000000", true}, {"138000000001", false}, {"", false}}) {
    typeInto(*screen->numberField(), c.number);
    EXPECT_EQ(screen->getValidateCodeBtn()->isEnabled(), c.enabled) << c.number;
  }
  // Another country keeps the button as it is until the next edit.
  typeInto(*screen->numberField(), "55512");
  EXPECT_FALSE(screen->getValidateCodeBtn()->isEnabled());
  screen->didSelectRow(*screen->selectPickerView(), 4, 0);
  EXPECT_EQ(screen->countryNameLab()->text(), "美国");
  EXPECT_EQ(screen->countryNumLab()->text(), "+1");
  EXPECT_EQ(screen->countryID(), 4);
  EXPECT_FALSE(screen->getValidateCodeBtn()->isEnabled());
  typeInto(*screen->numberField(), "555123");
  EXPECT_TRUE(screen->getValidateCodeBtn()->isEnabled());

  // The country row toggles the picker; editing the number hides it.
  tap(*screen->countryButton());
  clock_.advance(kSettle);
  EXPECT_TRUE(screen->isPickerShow());
  EXPECT_DOUBLE_EQ(screen->pickerView()->frame().maxY(), screen->view()->frame().size.height);
  tap(*screen->countryButton());
  clock_.advance(kSettle);
  EXPECT_FALSE(screen->isPickerShow());
  tap(*screen->countryButton());
  clock_.advance(kSettle);
  screen->textFieldShouldBeginEditing(*screen->numberField());
  clock_.advance(kSettle);
  EXPECT_FALSE(screen->isPickerShow());
}

// The mouse wheel over the country picker of "注册账号" and "忘记密码" turns it a row a notch, and
// each row it stops at is chosen at once, as a drag chooses it: the country and its code follow.
TEST_F(PhoneFlowTest, EachWheelNotchTurnsTheCountryPickerByOneRow) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "register");
    auto screen = openFlow(reset);
    ASSERT_TRUE(screen);
    tap(*screen->countryButton());
    clock_.advance(kSettle);
    ASSERT_TRUE(screen->isPickerShow());
    auto picker = screen->selectPickerView();
    const gfx::Point centre = picker->convertPointTo(picker->bounds().center(), nullptr);
    struct Notch {
      double turn;  // negative: towards the user, the next row
      int64_t row;
      const char* country;
      const char* code;
      int64_t id;
    };
    for (const Notch& n : {Notch{-1, 1, "香港", "+852", 5}, Notch{-1, 2, "澳门特区", "+853", 2},
                           Notch{1, 1, "香港", "+852", 5}, Notch{1, 0, "中国大陆", "+86", 1}}) {
      EXPECT_TRUE(window_->sendWheel(centre, n.turn));
      EXPECT_EQ(picker->selectedRow(0), n.row);
      EXPECT_EQ(screen->countryNameLab()->text(), n.country);
      EXPECT_EQ(screen->countryNumLab()->text(), n.code);
      EXPECT_EQ(screen->countryID(), n.id);
    }
    EXPECT_TRUE(screen->isPickerShow());
    login_->dismissViewController(false);
    clock_.advance(kSettle);
  }
}

TEST_F(PhoneFlowTest, AgreementNoticeOpensTheAgreementOnlyInRegistration) {
  login_->registerBtn();
  clock_.advance(kSettle);
  auto screen = top<ZunoRegisterViewController>();
  ASSERT_TRUE(screen);
  // Registration's bar items take the navigation blue; the reset flow's bar keeps its own.
  ASSERT_TRUE(screen->navigationController());
  EXPECT_EQ(screen->navigationController()->navigationBar()->tintColor(),
            ZunoLoginViewController::kNavigationBlue);
  ASSERT_FALSE(screen->agreementTip()->isHidden());
  EXPECT_EQ(screen->agreementTip()->currentTitle(), "点击\"获取验证码\"按钮，即表示同意注册协议");
  tap(*screen->agreementTip());
  clock_.advance(kSettle);
  auto agreement = top<ZunoAgreementViewController>();
  ASSERT_TRUE(agreement);
  EXPECT_EQ(agreement->title(), "注册协议");
  EXPECT_NE(agreement->webview()->text().find("注册协议"), std::string::npos);

  login_->dismissViewController(false);
  login_->resetPassword();
  clock_.advance(kSettle);
  auto reset = top<ZunoRegisterViewController>();
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->title(), "重置密码");
  EXPECT_NE(reset->navigationController()->navigationBar()->tintColor(),
            ZunoLoginViewController::kNavigationBlue);
  EXPECT_TRUE(reset->agreementTip()->isHidden());
  // The close button ends the flow.
  auto close = reset->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(close);
  close->trigger();
  clock_.advance(kSettle);
  EXPECT_FALSE(login_->presentedViewController());
}

TEST_F(PhoneFlowTest, RegistersANewPhoneAccountAndLogsInWithIt) {
  const std::string tel = "13912345678";
  auto screen = askForCode(false, tel);
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->getValidateCodeBtn()->isEnabled());
  EXPECT_FALSE(screen->numberField()->isEnabled());
  EXPECT_FALSE(screen->indicatorView()->isHidden());

  // The number check, then an SMS request answered with a captcha demand.
  ASSERT_TRUE(waitFor([&] {
    return screen->captchaView() && screen->captchaView()->isShow() &&
           !screen->captchaView()->isLoading();
  }));
  EXPECT_EQ(requests("/passport/api/reg/checkTel"), 1u);
  EXPECT_TRUE(screen->getValidateCodeBtn()->isEnabled());
  EXPECT_TRUE(screen->indicatorView()->isHidden());

  // A wrong captcha: still open, "验证码错误" in its tip, a new picture.
  auto captcha = screen->captchaView();
  uint64_t loads = captcha->loadCount();
  captcha->captchaField()->setText("zzzz");
  captcha->onClickDone();
  ASSERT_TRUE(waitFor([&] { return captcha->loadCount() > loads && !captcha->isLoading(); }));
  EXPECT_TRUE(captcha->isShow());
  EXPECT_EQ(captcha->tipLab()->text(), "验证码错误");

  // The right one sends the code and opens the code screen.
  captcha->captchaField()->setText(captchaAnswer());
  captcha->onClickDone();
  ASSERT_TRUE(waitFor([&] { return top<ZunoValidateCodeViewController>() != nullptr; }));
  EXPECT_FALSE(captcha->isShow());
  auto sms = site_.http().requestsTo("/passport/api/sms/sendCaptcha");
  ASSERT_EQ(sms.size(), 3u);
  EXPECT_EQ(sms.back().queryValue("reset_pwd"), "0");
  EXPECT_EQ(sms.back().queryValue("country_id"), "1");

  auto code = top<ZunoValidateCodeViewController>();
  EXPECT_EQ(code->title(), "验证手机号");
  EXPECT_EQ(code->numLab()->text(), "+86 " + tel);
  EXPECT_FALSE(code->isReSetPWD());
  EXPECT_EQ(code->retryBtn()->title(), "60秒后可重发");
  clock_.advance(1.0);
  EXPECT_EQ(code->retryBtn()->title(), "59秒后可重发");
  EXPECT_FALSE(code->retryBtn()->isEnabled());

  // A wrong code: the tip says so and the form is usable again.
  EXPECT_FALSE(code->nextBtn()->isEnabled());
  typeInto(*code->codeField(), "000000");
  EXPECT_TRUE(code->nextBtn()->isEnabled());
  tap(*code->nextBtn());
  EXPECT_FALSE(code->codeField()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return code->tipLab()->text() == "验证码错误"; }));
  EXPECT_TRUE(code->codeField()->isEnabled());
  EXPECT_TRUE(code->nextBtn()->isEnabled());

  // The code the simulator sent (read as a person would read the message).
  auto peek = site_.http().requestsTo("/passport/sms/peek");
  EXPECT_TRUE(peek.empty());
  std::string smsCode;
  {
    std::lock_guard lock(site_.state().mutex());
    smsCode = site_.state().smsCodes.at(tel);
  }
  typeInto(*code->codeField(), smsCode);
  tap(*code->nextBtn());
  ASSERT_TRUE(waitFor([&] { return top<ZunoSettingPassWordViewController>() != nullptr; }));
  auto password = top<ZunoSettingPassWordViewController>();
  EXPECT_EQ(password->title(), "设置密码");

  // Nickname 3 to 30 characters, password 6 to 16; beyond them the button is off again.
  struct Case {
    std::string nick, password;
    bool enabled;
  };
  for (const Case& c : std::vector<Case>{{"ab", "123456", false},
                                         {"abc", "123456", true},
                                         {"abc", "12345678901234567", false},
                                         {"abc", "12345", false},
                                         {std::string(31, 'n'), "123456", false},
                                         {std::string(30, 'n'), "1234567890123456", true},
                                         {"小白兔", "secret-pass", true}}) {
    typeInto(*password->passWordField(), c.password);
    typeInto(*password->nickNameField(), c.nick);
    EXPECT_EQ(password->completeBtn()->isEnabled(), c.enabled) << c.nick << "/" << c.password;
  }
  // A taken nickname: the service's text.
  typeInto(*password->nickNameField(), sitesim::SiteState::kDemoUser);
  tap(*password->completeBtn());
  ASSERT_TRUE(waitFor([&] { return password->tipLab()->text() == "昵称已存在"; }));
  // A nickname of blanks, which no screen could show: refused in the service's words too.
  typeInto(*password->nickNameField(), "   ");
  ASSERT_TRUE(password->completeBtn()->isEnabled());
  tap(*password->completeBtn());
  ASSERT_TRUE(waitFor([&] { return password->tipLab()->text() == "昵称重复或含有非法字符"; }))
      << password->tipLab()->text();
  EXPECT_TRUE(login_->presentedViewController());

  typeInto(*password->nickNameField(), "new_anchor");
  tap(*password->completeBtn());
  ASSERT_TRUE(waitFor([&] { return !login_->presentedViewController(); }));
  EXPECT_EQ(hudText(), "注册成功");
  EXPECT_EQ(login_->userNameTextfield()->text(), tel);
  EXPECT_EQ(login_->passwordTextfield()->text(), "secret-pass");
  EXPECT_TRUE(login_->loginButton()->isEnabled());

  // The new account logs in (through the login's own captcha): at a desktop Return on the
  // refilled form is the login, whatever has the typing.
  ProgressHUD::dismissWithoutAnimation();
  window_->sendReturn();
  ASSERT_TRUE(waitFor([&] {
    auto dialog = login_->captchaView();
    return dialog && dialog->isShow() && !dialog->isLoading();
  }));
  login_->captchaView()->captchaField()->setText(captchaAnswer());
  login_->captchaView()->onClickDone();
  ASSERT_TRUE(waitFor([&] {
    return std::dynamic_pointer_cast<ZunoPrepareViewController>(
               login_->presentedViewController()) != nullptr;
  }));
  // Its profile (the room information every screen shows the name from) carries the nickname
  // it registered with.
  ASSERT_TRUE(waitFor([&] {
    auto info = ZunoLiveConfig::sharedConfig().roomInfo();
    return info && info->uname == "new_anchor";
  })) << hudText();
  std::lock_guard lock(site_.state().mutex());
  auto* account = site_.state().accountByPhone(tel);
  ASSERT_TRUE(account);
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().mid(), std::to_string(account->mid));
}

// Escape on the registration's captcha closes it and gives the typing back to the phone field,
// as the login's does; the next Escape only ends the typing, the number typed kept, and once the
// number is taken back Escape leaves "注册账号" for the login screen.
TEST_F(PhoneFlowTest, EscapeLeavesTheCaptchaForThePhoneFieldThenTheRegistration) {
  auto screen = askForCode(false, "13912345678");
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] {
    return screen->captchaView() && screen->captchaView()->isShow() &&
           !screen->captchaView()->isLoading();
  }));
  EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  clock_.advance(kSettle);
  EXPECT_FALSE(screen->captchaView()->isShow());
  EXPECT_EQ(top<ZunoRegisterViewController>(), screen) << "the registration went with the captcha";
  EXPECT_TRUE(screen->numberField()->isFirstResponder());
  window_->sendBackspace();
  EXPECT_EQ(screen->numberField()->text(), "1391234567");
  EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  clock_.advance(kSettle);
  EXPECT_EQ(top<ZunoRegisterViewController>(), screen) << "Escape threw the number typed away";
  EXPECT_FALSE(screen->numberField()->isFirstResponder()) << "Escape did not end the typing";
  EXPECT_EQ(screen->numberField()->text(), "1391234567");
  ASSERT_TRUE(screen->numberField()->becomeFirstResponder());
  for (int i = 0; i < 10; ++i)
    window_->sendBackspace();
  EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  clock_.advance(kSettle);
  EXPECT_FALSE(login_->presentedViewController()) << "Escape did not leave the registration";
  EXPECT_EQ(window_->frontViewController(), login_);
}

// A country picked on "注册账号" or "重置密码" is the user's input as a typed number is: with the
// picker put away and nothing typed, Escape keeps the page and the country. Turned back to the
// country the page opened with, the page holds nothing of the user's and Escape leaves it.
TEST_F(PhoneFlowTest, EscapeKeepsAPhonePageWhoseCountryWasPicked) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "register");
    auto screen = openFlow(reset);
    ASSERT_TRUE(screen);
    turnCountryPicker(*screen, 1);
    ASSERT_EQ(screen->countryNameLab()->text(), "香港");
    EXPECT_EQ(screen->numberField()->text(), "");
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock_.advance(kSettle);
    EXPECT_EQ(top<ZunoRegisterViewController>(), screen) << "Escape threw the country away";
    EXPECT_EQ(screen->countryNameLab()->text(), "香港");
    EXPECT_EQ(screen->countryNumLab()->text(), "+852");
    EXPECT_EQ(screen->countryID(), 5);

    turnCountryPicker(*screen, -1);
    ASSERT_EQ(screen->countryNameLab()->text(), "中国大陆");
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock_.advance(kSettle);
    EXPECT_FALSE(login_->presentedViewController()) << "Escape did not leave an empty page";
  }
}

// Escape over the registration's country picker puts the picker away, as a second tap on the
// country row does, and does nothing more: the page stays with the country chosen before it
// opened, the first one or one picked by hand.
TEST_F(PhoneFlowTest, EscapeOverTheCountryPickerPutsItAwayAndKeepsThePage) {
  struct Case {
    const char* name;
    int rowsTurnedBefore;
    const char* country;
    const char* code;
    int64_t id;
  };
  const Case cases[] = {
      {"the first country", 0, "中国大陆", "+86", 1},
      {"a country picked before", 4, "美国", "+1", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = openFlow(false);
    ASSERT_TRUE(screen);
    if (c.rowsTurnedBefore != 0)
      turnCountryPicker(*screen, c.rowsTurnedBefore);
    tap(*screen->countryButton());
    clock_.advance(kSettle);
    ASSERT_TRUE(screen->isPickerShow());
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock_.advance(kSettle);
    EXPECT_FALSE(screen->isPickerShow());
    EXPECT_DOUBLE_EQ(screen->pickerView()->frame().origin.y, screen->view()->frame().size.height);
    EXPECT_EQ(top<ZunoRegisterViewController>(), screen) << "Escape left the page under the picker";
    EXPECT_EQ(screen->countryNameLab()->text(), c.country);
    EXPECT_EQ(screen->countryNumLab()->text(), c.code);
    EXPECT_EQ(screen->countryID(), c.id);
    login_->dismissViewController(false);
    clock_.advance(kSettle);
  }
}

TEST_F(PhoneFlowTest, CountdownRunsOnceRestartsOnResendAndStopsWithTheScreen) {
  auto code =
      ZunoValidateCodeViewController::initWithTelNumBindPhone("13800000000", 1, "+86", false);
  code->loadViewIfNeeded();
  EXPECT_EQ(code->retryBtn()->title(), "60秒后可重发");
  EXPECT_EQ(code->retryBtn()->titleColor(), ZunoValidateCodeViewController::kCountingTitle);
  clock_.advance(1.0);
  EXPECT_EQ(code->retryBtn()->title(), "59秒后可重发");
  clock_.advance(59.0);
  EXPECT_EQ(code->retryBtn()->title(), "重发验证码");
  EXPECT_TRUE(code->retryBtn()->isEnabled());
  EXPECT_EQ(code->retryBtn()->titleColor(), ZunoValidateCodeViewController::kReadyTitle);
  EXPECT_FALSE(code->isCountingDown());

  // Two successful resends in a row: one countdown, showing 59 at once.
  ZunoStatus ok;
  code->onsendCaptchaReturn(ok);
  auto first = code->countdownTimer();
  code->onsendCaptchaReturn(ok);
  EXPECT_EQ(code->retryBtn()->title(), "59秒后可重发");
  EXPECT_FALSE(first->isValid());
  clock_.advance(1.0);
  EXPECT_EQ(code->retryDuration(), 58);

  // The screen going away stops its countdown.
  auto timer = code->countdownTimer();
  std::weak_ptr<ZunoValidateCodeViewController> weak = code;
  code.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(timer->isValid());
  clock_.advance(2.0);
}

TEST_F(PhoneFlowTest, ResendFailuresShowTheServiceTextAndCaptchaDemandsOpenTheCard) {
  auto code = ZunoValidateCodeViewController::initWithTelNumReSetPWD("13800000000", 1, "+86", true);
  auto nav = ui::NavigationController::make(code);
  window_->setRootViewController(nav);
  code->loadViewIfNeeded();
  clock_.advance(60.0);
  site_.http().script("GET", "/passport/api/sms/sendCaptcha",
                      sitesim::Reply::json({{"code", -648}, {"msg", "x"}}));
  tap(*code->retryBtn());
  EXPECT_FALSE(code->retryBtn()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return code->tipLab()->text() == "发送失败"; }));
  EXPECT_TRUE(code->retryBtn()->isEnabled());
  EXPECT_EQ(site_.http().requestsTo("/passport/api/sms/sendCaptcha").back().queryValue("reset_pwd"),
            "1");

  site_.http().script("GET", "/passport/api/sms/sendCaptcha",
                      sitesim::Reply::json({{"code", -105}, {"msg", "x"}}));
  tap(*code->retryBtn());
  ASSERT_TRUE(waitFor([&] { return code->captchaView() && code->captchaView()->isShow(); }));
  EXPECT_EQ(code->captchaView()->tipLab()->text(), "输入验证码");
  code->captchaView()->close();
}

TEST_F(PhoneFlowTest, ResetChecksBothEntriesRefusesTheOldPasswordAndRefillsTheLogin) {
  // The demo anchor's phone.
  const std::string tel = "13800000000";
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().accountByName(sitesim::SiteState::kDemoUser)->telephone = tel;
    site_.state().smsCaptchaPassed.insert(tel);
  }
  auto screen = askForCode(true, tel);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] { return top<ZunoValidateCodeViewController>() != nullptr; }));
  EXPECT_EQ(requests("/passport/api/reg/checkTel"), 0u);
  auto sms = site_.http().requestsTo("/passport/api/sms/sendCaptcha");
  ASSERT_EQ(sms.size(), 1u);
  EXPECT_EQ(sms[0].queryValue("reset_pwd"), "1");
  EXPECT_FALSE(sms[0].queryValue("country_id"));

  auto code = top<ZunoValidateCodeViewController>();
  EXPECT_TRUE(code->isReSetPWD());
  std::string smsCode;
  {
    std::lock_guard lock(site_.state().mutex());
    smsCode = site_.state().smsCodes.at(tel);
  }
  typeInto(*code->codeField(), smsCode);
  tap(*code->nextBtn());
  ASSERT_TRUE(waitFor([&] { return top<ZunoResetPWDViewController>() != nullptr; }));
  auto reset = top<ZunoResetPWDViewController>();
  EXPECT_EQ(reset->title(), "重置密码");
  EXPECT_EQ(reset->captcha(), smsCode);

  struct Case {
    std::string first, second;
    bool enabled;
  };
  // Both fields 6 to 16 characters; 17 in either turns the button off again.
  for (const Case& c : std::vector<Case>{{"12345", "12345", false},
                                         {"123456", "123456", true},
                                         {"123456", "12345678901234567", false},
                                         {"12345678901234567", "123456", false},
                                         {"1234567890123456", "1234567890123456", true},
                                         {"12345", "1234567890123456", false}}) {
    typeInto(*reset->passWordField(), c.first);
    typeInto(*reset->passWordConfirmField(), c.second);
    EXPECT_EQ(reset->completeBtn()->isEnabled(), c.enabled) << c.first << "/" << c.second;
  }

  size_t before = requests("/passport/api/member/reset");
  typeInto(*reset->passWordField(), "new-secret");
  typeInto(*reset->passWordConfirmField(), "new-secreT");
  tap(*reset->completeBtn());
  EXPECT_EQ(reset->tipLab()->text(), "两次密码输入不一致");
  EXPECT_EQ(requests("/passport/api/member/reset"), before);

  typeInto(*reset->passWordField(), sitesim::SiteState::kDemoPassword);
  typeInto(*reset->passWordConfirmField(), sitesim::SiteState::kDemoPassword);
  tap(*reset->completeBtn());
  ASSERT_TRUE(waitFor([&] { return reset->tipLab()->text() == "新密码不能和旧密码相同"; }));

  typeInto(*reset->passWordField(), "new-secret");
  typeInto(*reset->passWordConfirmField(), "new-secret");
  tap(*reset->completeBtn());
  ASSERT_TRUE(waitFor([&] { return !login_->presentedViewController(); }));
  EXPECT_EQ(hudText(), "重置密码成功");
  EXPECT_EQ(login_->userNameTextfield()->text(), tel);
  EXPECT_EQ(login_->passwordTextfield()->text(), "new-secret");
  std::lock_guard lock(site_.state().mutex());
  EXPECT_EQ(site_.state().accountByPhone(tel)->password, "new-secret");
}

// The password forms take every change, typed or pasted, whatever its length: what the user
// typed is what is sent or nothing is. The limits gate the button, and the placeholders say
// what they are.
TEST(PasswordFormLimitsTest, FieldsTakeEveryChangeAndTheLimitsGateTheButton) {
  auto setting = ZunoSettingPassWordViewController::initWithTelNum("13912345678", 1, "123456");
  setting->loadViewIfNeeded();
  auto reset = ZunoResetPWDViewController::initWithTelNum("13912345678", "123456");
  reset->loadViewIfNeeded();
  EXPECT_EQ(setting->nickNameField()->placeholder(), "昵称（3-30个字符）");
  EXPECT_EQ(setting->passWordField()->placeholder(), "6-16位密码");
  EXPECT_EQ(reset->passWordField()->placeholder(), "6-16位新密码");
  struct Case {
    const char* name;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::TextField> other;  // filled with a good text
    std::string good;
    size_t least, most;
    std::shared_ptr<ui::Button> button;
  };
  const Case cases[] = {{"nickname", setting->nickNameField(), setting->passWordField(),
                         "secret-pass", 3, 30, setting->completeBtn()},
                        {"password", setting->passWordField(), setting->nickNameField(),
                         "new_anchor", 6, 16, setting->completeBtn()},
                        {"new password", reset->passWordField(), reset->passWordConfirmField(),
                         "new-secret", 6, 16, reset->completeBtn()},
                        {"confirmation", reset->passWordConfirmField(), reset->passWordField(),
                         "new-secret", 6, 16, reset->completeBtn()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    typeInto(*c.other, c.good);
    ui::TextField& field = *c.field;
    typeInto(field, "");
    // Typed one by one: the most still lets the button on, one more turns it off, and every
    // character stays in the field.
    for (size_t i = 0; i < 44; ++i) {
      EXPECT_TRUE(field.replaceRange({base::Text::utf16Length(field.text()), 0}, "n"));
      EXPECT_EQ(c.button->isEnabled(), i + 1 >= c.least && i + 1 <= c.most) << i + 1;
    }
    EXPECT_EQ(field.text(), std::string(44, 'n'));
    // A pasted 44-character password is kept whole, and the button says it is not accepted.
    const std::string pasted = "pasted-" + std::string(36, 'p') + "!";
    typeInto(field, pasted);
    EXPECT_EQ(field.text(), pasted);
    EXPECT_FALSE(c.button->isEnabled());
    // Cut back to the most, the same text is good; a character of two UTF-16 units counts two.
    typeInto(field, std::string(c.most - 1, 'e') + "😀");
    EXPECT_EQ(field.text(), std::string(c.most - 1, 'e') + "😀");
    EXPECT_FALSE(c.button->isEnabled());
    EXPECT_TRUE(field.replaceRange({c.most - 1, 2}, "e"));
    EXPECT_TRUE(c.button->isEnabled());
  }
}

// A registration field beyond its bound keeps its text, and the tip says which bound it is
// past, rather than the switched-off button alone; back within the bound the words go.
TEST(PasswordFormLimitsTest, ARegistrationFieldBeyondItsBoundSaysWhy) {
  auto setting = ZunoSettingPassWordViewController::initWithTelNum("13912345678", 1, "123456");
  setting->loadViewIfNeeded();
  struct Case {
    const char* name;
    std::shared_ptr<ui::TextField> field;
    size_t most;
    std::string words;
  };
  const Case cases[] = {
      {"nickname", setting->nickNameField(), 30, "昵称不能超过30个字符"},
      {"password", setting->passWordField(), 16, "密码不能超过16位"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pasted(200, 'n');
    typeInto(*c.field, pasted);
    EXPECT_EQ(c.field->text(), pasted);
    EXPECT_EQ(setting->tipLab()->text(), c.words);
    EXPECT_FALSE(setting->completeBtn()->isEnabled());
    typeInto(*c.field, std::string(c.most, 'n'));
    EXPECT_EQ(setting->tipLab()->text(), "");
    // One more typed goes past it again; a character of two UTF-16 units counts two.
    EXPECT_TRUE(c.field->replaceRange({c.most, 0}, "n"));
    EXPECT_EQ(setting->tipLab()->text(), c.words);
    typeInto(*c.field, std::string(c.most - 1, 'e') + "😀");
    EXPECT_EQ(setting->tipLab()->text(), c.words);
    typeInto(*c.field, "");
    EXPECT_EQ(setting->tipLab()->text(), "");
  }
}

TEST(ShortScreenPhoneFlowTest, FailuresShowAsHudErrorsInTheCompactForm) {
  ZunoShellTestSite site;
  ui::Screen::main().configure({320, 480}, 2);
  base::ScopedManualClock clock;
  auto window = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  auto screen = std::make_shared<ZunoRegisterViewController>();
  auto nav = ui::NavigationController::make(screen);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  screen->loadViewIfNeeded();
  clock.advance(kSettle);
  EXPECT_TRUE(screen->isiPone4());
  EXPECT_DOUBLE_EQ(screen->countryItemView()->frame().origin.y, 10);
  EXPECT_DOUBLE_EQ(screen->fieldItemView()->frame().origin.y, 64);
  EXPECT_DOUBLE_EQ(screen->getValidateCodeBtn()->frame().origin.y, 118);

  // The demo anchor's number is taken.
  {
    std::lock_guard lock(site.state().mutex());
    site.state().accountByName(sitesim::SiteState::kDemoUser)->telephone = "13800000000";
  }
  typeInto(*screen->numberField(), "13800000000");
  tap(*screen->getValidateCodeBtn());
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    auto label = ProgressHUD::shared()->label();
    return label && label->text() == "手机号已被绑定";
  }));
  EXPECT_EQ(screen->tipLab()->text(), "");
  EXPECT_TRUE(screen->getValidateCodeBtn()->isEnabled());
  ui::Screen::main().reset();
}

// One of each phone form, for a new number, as the flows make them.
struct PhoneForms {
  std::shared_ptr<ZunoRegisterViewController> registration =
      std::make_shared<ZunoRegisterViewController>();
  std::shared_ptr<ZunoValidateCodeViewController> code =
      ZunoValidateCodeViewController::initWithTelNumBindPhone("13912345678", 1, "+86", false);
  std::shared_ptr<ZunoSettingPassWordViewController> password =
      ZunoSettingPassWordViewController::initWithTelNum("13912345678", 1, "246810");
  std::shared_ptr<ZunoResetPWDViewController> reset =
      ZunoResetPWDViewController::initWithTelNum("13912345678", "246810");
  // The pages pushed after the registration, with their views made.
  void loadPushedPages() const {
    for (const auto& screen :
         std::vector<std::shared_ptr<ui::ViewController>>{code, password, reset})
      screen->loadViewIfNeeded();
  }
};

// Return in a form's last field does what the form's one button does, and only while that
// button is on: each phone screen, its field focused as the user left it, the key sent through
// the window as the desktop sends it. Each form's answer is awaited before the next form opens:
// a late answer (the captcha card, a wrong code focused again) would take the next field's focus.
TEST_F(PhoneFlowTest, ReturnInTheLastFieldSubmitsEveryFormWhoseButtonIsOn) {
  const PhoneForms forms;
  auto [registration, code, password, reset] = forms;
  struct Case {
    const char* name;
    std::shared_ptr<ui::ViewController> screen;
    std::function<void()> fillOthers;
    std::function<std::shared_ptr<ui::TextField>()> lastField;
    std::string text;
    const char* request;
    std::function<bool()> answered;
  };
  const Case cases[] = {
      {"registration", registration, [] {}, [&] { return registration->numberField(); },
       "13912345678", "/passport/api/reg/checkTel",
       [&] { return registration->captchaView() && registration->captchaView()->isShow(); }},
      {"sms code", code, [] {}, [&] { return code->codeField(); }, "123456",
       "/passport/api/sms/checkCaptcha", [&] { return !code->tipLab()->text().empty(); }},
      {"password", password, [&] { typeInto(*password->nickNameField(), "new_anchor"); },
       [&] { return password->passWordField(); }, "secret-pass", "/passport/api/reg/byTel",
       [&] { return !password->tipLab()->text().empty(); }},
      {"reset", reset, [&] { typeInto(*reset->passWordField(), "new-secret"); },
       [&] { return reset->passWordConfirmField(); }, "new-secret", "/passport/api/member/reset",
       [&] { return !reset->tipLab()->text().empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_->setRootViewController(ui::NavigationController::make(c.screen));
    clock_.advance(kSettle);
    auto field = c.lastField();
    ASSERT_TRUE(field->becomeFirstResponder());
    // The button off: the key sends nothing.
    window_->sendReturn();
    clock_.advance(kSettle);
    EXPECT_EQ(requests(c.request), 0u);
    c.fillOthers();
    typeInto(*field, c.text);
    window_->sendReturn();
    EXPECT_TRUE(waitFor([&] { return requests(c.request) == 1; }))
        << requests(c.request) << " requests; the field focused: " << field->isFirstResponder();
    EXPECT_TRUE(waitFor(c.answered));
    // The captcha card covers the window and would take the next form's keys: put away, as the
    // user would.
    if (auto captcha = registration->captchaView(); captcha && captcha->isShow())
      captcha->close();
    clock_.advance(kSettle);
  }
}

// On a form that holds input Escape only ends the typing; Return then does what the page's
// button does, as Return in its last field would, and once only while the answer is awaited.
// Every page of the flow the login screen presents, in turn.
TEST_F(PhoneFlowTest, ReturnAfterEscapeEndedTheTypingPressesThePagesButton) {
  auto registration = openFlow(false);
  ASSERT_TRUE(registration);
  const PhoneForms forms;
  forms.loadPushedPages();
  struct Case {
    const char* name;
    std::shared_ptr<ui::ViewController> screen;  // pushed when not the registration
    std::function<void()> fill;
    const char* request;
    std::function<bool()> answered;
  };
  const Case cases[] = {
      {"registration", registration, [&] { typeInto(*registration->numberField(), "13912345678"); },
       "/passport/api/reg/checkTel",
       [&] { return registration->captchaView() && registration->captchaView()->isShow(); }},
      {"sms code", forms.code, [&] { typeInto(*forms.code->codeField(), "123456"); },
       "/passport/api/sms/checkCaptcha", [&] { return !forms.code->tipLab()->text().empty(); }},
      {"set password", forms.password,
       [&] {
         typeInto(*forms.password->nickNameField(), "new_anchor");
         typeInto(*forms.password->passWordField(), "secret-pass");
       },
       "/passport/api/reg/byTel", [&] { return !forms.password->tipLab()->text().empty(); }},
      {"reset", forms.reset,
       [&] {
         typeInto(*forms.reset->passWordField(), "new-secret");
         typeInto(*forms.reset->passWordConfirmField(), "new-secret");
       },
       "/passport/api/member/reset", [&] { return !forms.reset->tipLab()->text().empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.screen != registration) {
      flow()->pushViewController(c.screen, false);
      clock_.advance(kSettle);
    }
    ASSERT_TRUE(ui::Responder::currentFirstResponder()) << "the page did not take the typing";
    c.fill();
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock_.advance(kSettle);
    ASSERT_EQ(flow()->topViewController(), c.screen) << "Escape left a form that holds input";
    ASSERT_FALSE(ui::Responder::currentFirstResponder()) << "Escape did not end the typing";
    window_->sendReturn();
    window_->sendReturn();
    EXPECT_TRUE(waitFor(c.answered)) << requests(c.request) << " requests";
    EXPECT_EQ(requests(c.request), 1u);
    if (auto captcha = registration->captchaView(); captcha && captcha->isShow())
      captcha->close();
    clock_.advance(kSettle);
  }
}

// The field the user types in keeps the typing after a refused attempt, and a page whose
// purpose is one field has it focused on arrival: a desktop user types on without a click.
TEST_F(PhoneFlowTest, RefusedAttemptsLeaveTheTypingInTheFieldThatWasTyped) {
  // A captcha typed wrong: the dialog says so and its field takes the typing again, with the
  // wrong text still in it to mend.
  auto screen = askForCode(false, "13912345678");
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] { return screen->captchaView() && screen->captchaView()->isShow(); }));
  auto captcha = screen->captchaView();
  captcha->captchaField()->setText("zzzz");
  window_->sendReturn();
  ASSERT_TRUE(waitFor([&] { return captcha->tipLab()->text() == "验证码错误"; }));
  EXPECT_TRUE(captcha->captchaField()->isFirstResponder());
  window_->sendBackspace();
  EXPECT_EQ(captcha->captchaField()->text(), "zzz");
  captcha->close();

  // A number the site refuses: the number field has the typing back.
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().accountByName(sitesim::SiteState::kDemoUser)->telephone = "13800000000";
  }
  ASSERT_TRUE(screen->numberField()->becomeFirstResponder());
  typeInto(*screen->numberField(), "13800000000");
  window_->sendReturn();
  ASSERT_TRUE(waitFor([&] { return screen->tipLab()->text() == "手机号已被绑定"; }));
  EXPECT_TRUE(screen->numberField()->isFirstResponder());

  // The SMS code page: focused on arrival, and again after a wrong code.
  auto code =
      ZunoValidateCodeViewController::initWithTelNumBindPhone("13912345678", 1, "+86", false);
  flow()->pushViewController(code, false);
  clock_.advance(kSettle);
  EXPECT_TRUE(code->codeField()->isFirstResponder());
  typeInto(*code->codeField(), "000000");
  window_->sendReturn();
  ASSERT_TRUE(waitFor([&] { return !code->tipLab()->text().empty(); }));
  EXPECT_TRUE(code->codeField()->isFirstResponder());
  window_->sendBackspace();
  EXPECT_EQ(code->codeField()->text(), "00000");
}

// The password forms take the typing in their first field on arrival, as the code form does:
// what is typed at once is not lost.
TEST_F(PhoneFlowTest, ThePasswordFormsTakeTheTypingOnArrival) {
  login_->registerBtn();
  clock_.advance(kSettle);
  ASSERT_TRUE(flow());
  const PhoneForms forms;
  struct Case {
    const char* name;
    std::shared_ptr<ui::ViewController> screen;
    std::function<std::shared_ptr<ui::TextField>()> first;
  };
  const Case cases[] = {
      {"set password", forms.password, [&] { return forms.password->nickNameField(); }},
      {"reset", forms.reset, [&] { return forms.reset->passWordField(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flow()->pushViewController(c.screen, true);
    clock_.advance(kSettle);
    window_->sendText("abc");
    EXPECT_TRUE(c.first()->isFirstResponder());
    EXPECT_EQ(c.first()->text(), "abc");
  }
}

// A password form whose request is on its way sends no second one, whether "完成" is tapped
// again or Return pressed; its answer lets the next one through.
TEST_F(PhoneFlowTest, APasswordFormSendsOneRequestAtATime) {
  login_->registerBtn();
  clock_.advance(kSettle);
  ASSERT_TRUE(flow());
  const PhoneForms forms;
  struct Case {
    const char* name;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::TextField> first, last;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> tip;
    const char* request;
  };
  for (const auto& screen :
       std::vector<std::shared_ptr<ui::ViewController>>{forms.password, forms.reset})
    screen->loadViewIfNeeded();
  const Case cases[] = {
      {"set password", forms.password, forms.password->nickNameField(),
       forms.password->passWordField(), forms.password->completeBtn(), forms.password->tipLab(),
       "/passport/api/reg/byTel"},
      {"reset", forms.reset, forms.reset->passWordField(), forms.reset->passWordConfirmField(),
       forms.reset->completeBtn(), forms.reset->tipLab(), "/passport/api/member/reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flow()->pushViewController(c.screen, false);
    clock_.advance(kSettle);
    typeInto(*c.first, "secret-pass");
    typeInto(*c.last, "secret-pass");
    ASSERT_TRUE(c.button->isEnabled());
    ASSERT_TRUE(c.last->becomeFirstResponder());
    tap(*c.button);
    tap(*c.button);
    window_->sendReturn();
    // The site refuses (no code was sent to the number): the answer has come.
    ASSERT_TRUE(waitFor([&] { return !c.tip->text().empty(); }));
    EXPECT_EQ(requests(c.request), 1u);
    tap(*c.button);
    ASSERT_TRUE(waitFor([&] { return requests(c.request) == 2; }));
  }
}

// A form's error tip speaks of what was typed: it goes as soon as that field changes, so a
// mended number or code is not said to be wrong as well.
TEST_F(PhoneFlowTest, AFormsErrorTipGoesOnceItsFieldChanges) {
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().accountByName(sitesim::SiteState::kDemoUser)->telephone = "13800000000";
  }
  login_->registerBtn();
  clock_.advance(kSettle);
  auto registration = top<ZunoRegisterViewController>();
  ASSERT_TRUE(registration);
  const PhoneForms forms;
  forms.loadPushedPages();
  struct Case {
    const char* name;
    std::shared_ptr<ui::ViewController> screen;  // pushed when not the registration
    std::function<void()> submit;                // a submit the form refuses
    std::string tip;
    std::shared_ptr<ui::Label> tipLab;
    std::shared_ptr<ui::TextField> field;  // the field then edited
  };
  const Case cases[] = {
      {"registration", registration,
       [&] {
         typeInto(*registration->numberField(), "13800000000");
         tap(*registration->getValidateCodeBtn());
       },
       "手机号已被绑定", registration->tipLab(), registration->numberField()},
      {"sms code", forms.code,
       [&] {
         typeInto(*forms.code->codeField(), "000000");
         tap(*forms.code->nextBtn());
       },
       "验证码错误", forms.code->tipLab(), forms.code->codeField()},
      {"set password", forms.password,
       [&] {
         typeInto(*forms.password->passWordField(), "secret-pass");
         typeInto(*forms.password->nickNameField(), "new_anchor");
         tap(*forms.password->completeBtn());
       },
       "验证码错误", forms.password->tipLab(), forms.password->nickNameField()},
      {"reset", forms.reset,
       [&] {
         typeInto(*forms.reset->passWordField(), "new-secret");
         typeInto(*forms.reset->passWordConfirmField(), "new-secreT");
         tap(*forms.reset->completeBtn());
       },
       "两次密码输入不一致", forms.reset->tipLab(), forms.reset->passWordConfirmField()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.screen != registration) {
      flow()->pushViewController(c.screen, false);
      clock_.advance(kSettle);
    }
    ASSERT_TRUE(c.tipLab && c.field);
    c.submit();
    ASSERT_TRUE(waitFor([&] { return c.tipLab->text().ends_with(c.tip); })) << c.tipLab->text();
    ASSERT_TRUE(c.field->becomeFirstResponder());
    window_->sendBackspace();
    EXPECT_EQ(c.tipLab->text(), "");
  }
}

// A phone number is digits: letters and other signs are refused, the separators of a pasted
// number are left out, and a number longer than any country's is refused whole. The button
// keeps its own rule.
TEST_F(PhoneFlowTest, ThePhoneFieldTakesDigitsOnly) {
  login_->registerBtn();
  clock_.advance(kSettle);
  auto screen = top<ZunoRegisterViewController>();
  ASSERT_TRUE(screen);
  auto field = screen->numberField();
  struct Case {
    std::string before, typed, after;
    bool button;
  };
  const std::string longest(ZunoRegisterViewController::kMaxNumberDigits, '9');
  for (const Case& c : std::vector<Case>{
           {"", "1391234567a", "", false},
           {"139", "x", "139", false},
           {"139", "一", "139", false},
           {"", "139 1234-5678", "13912345678", true},
           {"", "+8613912345678", "", false},
           {"", std::string(800, '1'), "", false},
           {"", longest, longest, false},
           {longest, "1", longest, false},
           {"1391234567", "8", "13912345678", true},
       }) {
    typeInto(*field, c.before);
    field->replaceRange({base::Text::utf16Length(c.before), 0}, c.typed);
    EXPECT_EQ(field->text(), c.after) << c.typed.substr(0, 20);
    EXPECT_EQ(screen->getValidateCodeBtn()->isEnabled(), c.button) << c.typed.substr(0, 20);
  }
}

// The reset form's "完成" has a background of its own only for the normal state; the other
// phone forms have a disabled one too.
TEST(PhoneFormButtonsTest, OnlyTheResetButtonHasNoDisabledBackground) {
  const PhoneForms forms;
  auto [registration, code, password, reset] = forms;
  for (const auto& screen :
       std::vector<std::shared_ptr<ui::ViewController>>{registration, code, password, reset})
    screen->loadViewIfNeeded();
  struct Case {
    const char* name;
    std::shared_ptr<ui::Button> button;
    bool disabledBackground;
  };
  for (const Case& c :
       {Case{"registration", registration->getValidateCodeBtn(), true},
        Case{"sms code", code->nextBtn(), true}, Case{"password", password->completeBtn(), true},
        Case{"reset", reset->completeBtn(), false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.button->backgroundImage(ui::ControlStateNormal));
    EXPECT_EQ(c.button->backgroundImage(ui::ControlStateDisabled) != nullptr, c.disabledBackground);
  }
}

// The screens as they look, kept as reference pictures.
TEST_F(PhoneFlowTest, PhoneScreensMatchTheirReferencePictures) {
  login_->registerBtn();
  clock_.advance(kSettle);
  auto screen = top<ZunoRegisterViewController>();
  ASSERT_TRUE(screen);
  typeInto(*screen->numberField(), "13912345678");
  screen->numberField()->resignFirstResponder();
  clock_.advance(kSettle);
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/register.png"));

  auto code =
      ZunoValidateCodeViewController::initWithTelNumBindPhone("13912345678", 1, "+86", false);
  auto nav = std::dynamic_pointer_cast<ZunoBaseNavigationController>(flow());
  ASSERT_TRUE(nav);
  nav->pushViewController(code, false);
  clock_.advance(1.0);
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/sms-code.png"));

  // Empty, the password form's placeholders say the limits the button keeps to.
  auto password = ZunoSettingPassWordViewController::initWithTelNum("13912345678", 1, "246810");
  nav->pushViewController(password, false);
  clock_.advance(1.0);
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/set-password.png"));

  // Empty, the reset form's "完成" is off, and looks it: it has no picture of its own for that.
  auto reset = ZunoResetPWDViewController::initWithTelNum("13912345678", "246810");
  nav->pushViewController(reset, false);
  clock_.advance(1.0);
  EXPECT_FALSE(reset->completeBtn()->isEnabled());
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/reset-empty.png"));
  typeInto(*reset->passWordField(), "new-secret");
  typeInto(*reset->passWordConfirmField(), "new-secreT");
  tap(*reset->completeBtn());
  clock_.advance(1.0);
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/reset.png"));
}

}  // namespace
