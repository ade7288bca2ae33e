// The login screen's two phone roads in a real desktop window on a virtual display (Xvfb), by
// mouse and keyboard only (xdotool). Registration: "跳过", "注册", the number, "获取验证码", the
// picture captcha the SMS request asks for, the SMS code, the password and nickname, "完成",
// then "注册成功" over the login screen refilled with the new account, and a login with it.
// Reset: "忘记密码" for the demo anchor's number, the captcha, the SMS code, the new password
// twice, "重置密码成功", and a login with the new password, every form of it sent with Return
// and the pages of one field typed at without a click. Each password form is typed at on
// arrival, without a click. Then the login form's habits: one login at a time, the typing back
// after the captcha's Escape, and a paste of what the desktop's clipboard holds now. The simulator
// tells the captcha's text and the SMS code through its peek routes, as a person would ask it with
// curl. Skipped where no Xvfb or xdotool is installed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "account/ZunoCaptchaView.h"
#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "account/ZunoResetPWDViewController.h"
#include "account/ZunoSettingPassWordViewController.h"
#include "account/ZunoValidateCodeViewController.h"
#include "app/ZunoPosterViewController.h"
#include "app/ZunoWindow.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/host/Host.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlQuery.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/DesktopClipboardOwner.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/WindowScreens.h"
#include "tests/app/ZunoShellTestSite.h"
#include "uikit/ProgressHUD.h"

namespace {

constexpr const char* kNewPhone = "13912345678";
constexpr const char* kPassword = "window-pass1";
constexpr const char* kNickname = "window_anchor";

// The road the walk takes from the login screen.
struct Road {
  enum class Kind { Register, Reset };
  Kind kind;
  std::string phone;
  std::string doneText;  // the HUD's text when the road's last screen succeeds
};

// A simulator-only route's plain-text answer, through the app's own cookie jar (so the captcha
// peek tells the picture this app was shown).
std::string peek(const std::string& url) {
  auto result = net::HttpClient::get(url, 5);
  if (!result.ok() || result.status() != 200)
    return {};
  return result.response.body;
}

// Walks the registration and the login with the mouse and the keyboard, one action per tick
// once the screen has settled. Each screen (and the captcha over it) has its own list of steps.
class Driver {
 public:
  explicit Driver(Road road) : road_(std::move(road)) {}

  void start() {
    timer_ = base::Timer::scheduled(
        0.25, true, [this](base::Timer&) { tick(); }, base::RunLoopMode::Common);
  }
  bool loggedIn() const { return loggedIn_; }
  bool sawDone() const { return sawDone_; }
  const std::string& refilledUser() const { return refilledUser_; }
  const std::vector<std::string>& log() const { return log_; }

 private:
  template <class T>
  static std::shared_ptr<T> topOfFlow(const std::shared_ptr<ZunoLoginViewController>& login) {
    auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(login->presentedViewController());
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
  }

  // A click on a view something else covers (the HUD's box over the middle of the screen, a
  // view still sliding in) would land on that instead: as a person does, the walk waits until
  // the view is in sight; the step is taken again on a later tick.
  void click(const std::shared_ptr<ui::View>& view, const std::string& what) {
    std::string drawn;
    if (!hand_.reaches(view, &drawn)) {
      const std::string waiting = "wait for " + what + " (under " + drawn + ")";
      if (log_.empty() || log_.back() != waiting)
        log_.push_back(waiting);
      held_ = true;
      return;
    }
    log_.push_back("click " + what);
    hand_.click(view);
  }
  void type(const std::string& text, const std::string& what) {
    log_.push_back("type " + what);
    hand_.type(text);
  }
  void pressReturn(const std::string& what) {
    log_.push_back("Return for " + what);
    hand_.press("Return");
  }
  // The reset road sends its forms with Return and types where the focus already is.
  bool byKeys() const { return road_.kind == Road::Kind::Reset; }
  // The steps of the screen on top, one a tick once a screen that came up has settled. Each
  // screen keeps its place: a screen seen again (after its captcha) goes on where it was.
  void walk(const std::string& screen, const std::vector<std::function<void()>>& steps) {
    if (screen != screen_) {
      screen_ = screen;
      ticks_ = 0;
      return;
    }
    size_t& step = steps_[screen];
    if (step < steps.size()) {
      held_ = false;
      steps[step]();
      if (!held_)
        ++step;
      ticks_ = 0;
    }
  }
  // The captcha over a screen: its field, its text as the simulator tells it, "确定".
  std::vector<std::function<void()>> captchaSteps(const std::shared_ptr<ZunoCaptchaView>& captcha) {
    auto typeText = [this] {
      type(peek(ZunoServiceHosts::url(ZunoSite::Account, "/captcha/peek")), "captcha");
    };
    if (byKeys())
      return {typeText, [this] { pressReturn("the captcha"); }};
    return {[=, this] { click(captcha->captchaField(), "captcha field"); }, typeText,
            [=, this] { click(captcha->doneBtn(), "确定"); }};
  }
  struct Entry {
    std::shared_ptr<ui::TextField> field;
    std::string text;
    std::string name;
  };
  // Each field typed into, in order, then `done` clicked. The first field has the typing on
  // arrival; by keys Return moves on to the next, by mouse each next one is clicked.
  std::vector<std::function<void()>> formSteps(const std::vector<Entry>& entries,
                                               const std::shared_ptr<ui::Button>& done) {
    std::vector<std::function<void()>> steps;
    for (const auto& entry : entries) {
      if (!byKeys() && &entry != &entries.front())
        steps.push_back([=, this] { click(entry.field, entry.name + " field"); });
      steps.push_back([=, this] { type(entry.text, entry.name); });
      if (byKeys())
        steps.push_back([=, this] { pressReturn(entry.name); });
    }
    if (!byKeys())
      steps.push_back([=, this] { click(done, "完成"); });
    return steps;
  }
  static bool isUp(const std::shared_ptr<ZunoCaptchaView>& captcha) {
    return captcha && captcha->isShow();
  }

  void tick() {
    if (!hand_.ready())
      return;
    // The success text shows for little more than a second: looked for on every tick.
    auto hud = ProgressHUD::shared();
    if (hud->alpha() > 0 && hud->label() && hud->label()->text() == road_.doneText)
      sawDone_ = true;
    if (++ticks_ < 3)
      return;  // let the last action and its animations settle
    auto window = ZunoWindow::current();
    auto root = window ? window->rootViewController() : nullptr;
    if (auto poster = std::dynamic_pointer_cast<ZunoPosterViewController>(root)) {
      walk("poster", {[=, this] { click(poster->jumpBtn(), "跳过"); }});
      return;
    }
    auto login = std::dynamic_pointer_cast<ZunoLoginViewController>(root);
    if (!login)
      return;

    if (std::dynamic_pointer_cast<ZunoPrepareViewController>(login->presentedViewController())) {
      loggedIn_ = true;
      timer_->invalidate();
      host::stop();
      return;
    }
    if (auto screen = topOfFlow<ZunoRegisterViewController>(login)) {
      if (isUp(screen->captchaView())) {
        if (!screen->captchaView()->isLoading())
          walk("register captcha", captchaSteps(screen->captchaView()));
        return;
      }
      if (byKeys())
        walk("register",
             {[this] { type(road_.phone, "number"); }, [this] { pressReturn("the number"); }});
      else
        walk("register", {[=, this] { click(screen->numberField(), "number field"); },
                          [this] { type(road_.phone, "number"); },
                          [=, this] { click(screen->getValidateCodeBtn(), "获取验证码"); }});
      return;
    }
    if (auto screen = topOfFlow<ZunoValidateCodeViewController>(login)) {
      auto typeCode = [this] {
        type(peek(net::UrlQuery::appendTo(ZunoServiceHosts::url(ZunoSite::Passport, "/sms/peek"),
                                          {{"tel", road_.phone}})),
             "sms code");
      };
      if (byKeys())
        walk("sms code", {typeCode, [this] { pressReturn("the sms code"); }});
      else
        walk("sms code", {[=, this] { click(screen->codeField(), "code field"); }, typeCode,
                          [=, this] { click(screen->nextBtn(), "下一步"); }});
      return;
    }
    if (auto screen = topOfFlow<ZunoSettingPassWordViewController>(login)) {
      walk("password", formSteps({{screen->nickNameField(), kNickname, "nickname"},
                                  {screen->passWordField(), kPassword, "password"}},
                                 screen->completeBtn()));
      return;
    }
    if (auto screen = topOfFlow<ZunoResetPWDViewController>(login)) {
      walk("password", formSteps({{screen->passWordField(), kPassword, "password"},
                                  {screen->passWordConfirmField(), kPassword, "confirmation"}},
                                 screen->completeBtn()));
      return;
    }
    if (login->presentedViewController())
      return;

    // The login screen: first the road's button, then, the road walked, the login with the
    // account the screen was refilled with.
    if (!walked_) {
      if (screen_ == "password") {
        walked_ = true;
        refilledUser_ = login->userNameTextfield()->text();
        return;
      }
      if (road_.kind == Road::Kind::Register)
        walk("login to road", {[=, this] { click(login->registerButton(), "注册"); }});
      else
        walk("login to road", {[=, this] { click(login->resetPasswordButton(), "忘记密码"); }});
      return;
    }
    if (isUp(login->captchaView())) {
      if (!login->captchaView()->isLoading())
        walk("login captcha", captchaSteps(login->captchaView()));
      return;
    }
    if (!login->loginButton()->isEnabled())
      return;
    if (byKeys())
      walk("login", {[=, this] { click(login->passwordTextfield(), "password field"); },
                     [this] { pressReturn("the login"); }});
    else
      walk("login", {[=, this] { click(login->loginButton(), "登录"); }});
  }

  const Road road_;
  std::shared_ptr<base::Timer> timer_;
  windowtest::WindowHand hand_;
  std::string screen_;
  std::map<std::string, size_t> steps_;
  int ticks_ = 0;
  bool held_ = false;  // the step just tried waits for its view to come in sight
  bool walked_ = false;
  bool sawDone_ = false;
  bool loggedIn_ = false;
  std::string refilledUser_;
  std::vector<std::string> log_;
};

// Walks `road` in a window and answers the driver, for the checks of each road.
std::unique_ptr<Driver> walkInWindow(const Road& road, const std::string& pictureName) {
  auto driver = std::make_unique<Driver>(road);
  const std::string picture = std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/" + pictureName;
  // A safety net; the walk ends itself in well under half of it.
  windowtest::runApp(picture, 120, [&driver] { driver->start(); });
  std::string steps;
  for (const auto& s : driver->log())
    steps += s + "; ";
  EXPECT_TRUE(driver->sawDone()) << "no \"" << road.doneText
                                 << "\" over the login screen; steps: " << steps;
  EXPECT_EQ(driver->refilledUser(), road.phone) << steps;
  EXPECT_TRUE(driver->loggedIn()) << "steps taken: " << steps;
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().accessKey());
  return driver;
}

using WindowPhoneFlows = windowtest::WindowTest;

TEST_F(WindowPhoneFlows, RegistersAPhoneAccountWithMouseAndKeyboardAndLogsInWithIt) {
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();

  walkInWindow({Road::Kind::Register, kNewPhone, "注册成功"}, "window-register.png");
  // Logged in as the account the site made for the number.
  std::lock_guard lock(site.state().mutex());
  const auto* account = site.state().accountByPhone(kNewPhone);
  ASSERT_TRUE(account) << "the site knows no account of " << kNewPhone;
  EXPECT_EQ(account->username, kNickname);
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().mid().value_or(""), std::to_string(account->mid));
}

TEST_F(WindowPhoneFlows, ResetsThePasswordWithMouseAndKeyboardAndLogsInWithTheNewOne) {
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  std::string phone;
  {
    std::lock_guard lock(site.state().mutex());
    phone = site.state().accountByName(sitesim::SiteState::kDemoUser)->telephone;
  }

  walkInWindow({Road::Kind::Reset, phone, "重置密码成功"}, "window-reset.png");
  std::lock_guard lock(site.state().mutex());
  const auto* account = site.state().accountByName(sitesim::SiteState::kDemoUser);
  EXPECT_EQ(account->password, kPassword);
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().mid().value_or(""), std::to_string(account->mid));
}

// --- the login form's habits at the desktop

using windowtest::fillLoginField;
using windowtest::loginScreen;
using windowtest::Step;
using ViewPtr = std::shared_ptr<ui::View>;

// Walks `steps` in a window with the poster skipped; every failure of the road is the test's.
void walkSteps(std::vector<Step> steps, const std::string& picture) {
  windowtest::RoadDriver driver(std::move(steps), windowtest::skipPoster);
  windowtest::runApp(std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/" + picture, 90,
                     [&driver] { driver.start(); });
  for (const auto& failure : driver.failures())
    ADD_FAILURE() << failure;
  EXPECT_TRUE(driver.finished()) << "steps taken: " << driver.steps();
}

// A login on its way is not sent again: six Returns, then six quick clicks on "登录", each burst
// while the site is slow to refuse, send one key request and one login each; ten Returns while
// the site asks for a captcha open one captcha. Escape on it gives the typing back to the
// password, where Return logs in again. Counted at the simulator.
TEST_F(WindowPhoneFlows, ALoginOnItsWayIsNotSentAgainAndEscapeOnItsCaptchaGivesTheTypingBack) {
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  // The first two logins are refused, each after two seconds.
  site.http().script("GET", "/account/api/login/v2",
                     sitesim::Reply::json({{"code", -627}, {"message", "密码错误"}}).delayed(2), 2);
  auto count = [&site](const char* path) { return site.http().requestsTo(path).size(); };
  auto password = [] {
    auto login = loginScreen();
    return login ? login->passwordTextfield() : nullptr;
  };
  auto focusedPassword = [password]() -> ViewPtr {
    auto field = password();
    return field && field->isFirstResponder() ? field : nullptr;
  };
  auto refusedAndQuiet = [count](size_t logins) {
    return [count, logins] {
      return count("/account/api/login/v2") >= logins && ProgressHUD::shared()->alpha() == 0;
    };
  };
  auto captchaUp = [] {
    auto login = loginScreen();
    auto captcha = login ? login->captchaView() : nullptr;
    return captcha && captcha->isShow() && !captcha->isLoading() ? captcha : nullptr;
  };

  std::vector<Step> steps;
  fillLoginField(steps, "user name", &ZunoLoginViewController::userNameTextfield,
                 std::string(sitesim::SiteState::kDemoUser));
  fillLoginField(steps, "password", &ZunoLoginViewController::passwordTextfield,
                 std::string(sitesim::SiteState::kDemoPassword));
  auto returns = [](int n) {
    std::string keys;
    for (int i = 0; i < n; ++i)
      keys += "Return ";
    return keys;
  };
  Step sixReturns{"six Returns during a slow refusal", focusedPassword, refusedAndQuiet(1)};
  sixReturns.pressed = returns(6);
  steps.push_back(sixReturns);
  Step clicks{"six clicks on 登录 during a slow refusal",
              []() -> ViewPtr {
                auto login = loginScreen();
                return login ? login->loginButton() : nullptr;
              },
              refusedAndQuiet(2)};
  clicks.clicks = 6;
  steps.push_back(clicks);
  steps.push_back({"the password field again", password,
                   [focusedPassword] { return focusedPassword() != nullptr; }});
  Step tenReturns{"ten Returns while the site asks for a captcha", focusedPassword,
                  [captchaUp] { return captchaUp() != nullptr; }};
  tenReturns.pressed = returns(10);
  steps.push_back(tenReturns);
  Step escape{"the captcha",
              [captchaUp]() -> ViewPtr {
                auto captcha = captchaUp();
                return captcha ? captcha->captchaField() : nullptr;
              },
              [focusedPassword] {
                auto login = loginScreen();
                return login && !login->captchaView()->isShow() && focusedPassword();
              }};
  escape.pressed = "Escape";
  steps.push_back(escape);
  Step again{"Return after the captcha's Escape", focusedPassword, [captchaUp, count] {
               return count("/account/api/login/get_key") >= 4 && captchaUp();
             }};
  again.pressed = "Return";
  steps.push_back(again);
  walkSteps(std::move(steps), "window-login-once.png");

  EXPECT_EQ(count("/account/api/login/get_key"), 4u);
  EXPECT_EQ(count("/account/api/login/v2"), 4u);
  EXPECT_EQ(count("/account/captcha"), 2u);
}

// Ctrl+V pastes what the desktop's clipboard holds now, copied by another program: a picture
// there pastes nothing, never the text the app copied earlier; a text of 10 MB goes in whole or
// not at all, never replaced by the older text.
TEST_F(WindowPhoneFlows, APasteTakesWhatTheDesktopClipboardHoldsNowAndNeverAnOlderCopy) {
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  const std::string copiedInApp = "copied-in-app";
  const std::string big(10 * 1024 * 1024, '7');
  std::unique_ptr<windowtest::DesktopClipboardOwner> elsewhere;
  auto userName = []() -> std::shared_ptr<ui::TextField> {
    auto login = loginScreen();
    auto field = login ? login->userNameTextfield() : nullptr;
    return field && field->isFirstResponder() ? field : nullptr;
  };
  std::vector<std::string> afterPaste;

  std::vector<Step> steps;
  fillLoginField(steps, "user name", &ZunoLoginViewController::userNameTextfield, "a");
  // Another program copies something after the app copied its text; Ctrl+V, then one letter
  // typed after it (which shows that the paste has been handled).
  auto pasteAfter = [&](const std::string& what, std::string type, const std::string* data) {
    steps.push_back(
        {"the app copies a text, then " + what + " is copied elsewhere", nullptr, [&, type, data] {
           ui::Pasteboard::general().setString(copiedInApp);
           elsewhere.reset();
           elsewhere = std::make_unique<windowtest::DesktopClipboardOwner>(type, *data);
           return elsewhere->owns();
         }});
    Step paste{"Ctrl+V with " + what, userName, [] { return true; }};
    paste.pressed = "ctrl+v";
    steps.push_back(paste);
    steps.push_back({"a letter after the paste of " + what, userName,
                     [&] {
                       auto field = userName();
                       if (!field || !field->text().ends_with("b"))
                         return false;
                       afterPaste.push_back(field->text());
                       field->setText("a");
                       return true;
                     },
                     0, [] { return std::string("b"); }});
  };
  const auto png = gfx::Image::filled(gfx::Color::redColor(), {8, 8})->encodePNG();
  const std::string picture(png.begin(), png.end());
  pasteAfter("a picture", "image/png", &picture);
  pasteAfter("10 MB of text", "UTF8_STRING", &big);
  walkSteps(std::move(steps), "window-paste.png");
  elsewhere.reset();

  ASSERT_EQ(afterPaste.size(), 2u);
  EXPECT_EQ(afterPaste[0], "ab") << "a picture on the clipboard pasted a text";
  EXPECT_TRUE(afterPaste[1] == "ab" || afterPaste[1] == "a" + big + "b")
      << "10 MB of text pasted " << afterPaste[1].substr(0, 40);
}

}  // namespace
