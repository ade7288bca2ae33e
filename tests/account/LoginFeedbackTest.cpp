#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Clock.h"
#include "platform/base/Text.h"
#include "platform/host/InputRouter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "prepare/ZunoPrepareBottomView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"

// What the anchor sees when logging in goes wrong or right: the HUD's texts stay visible over
// whatever appears after them, failures say why, and the captcha dialog answers the mouse and
// Escape through the host's events. On the manual clock against the simulator.
namespace {

class LoginFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    login_ = std::make_shared<ZunoLoginViewController>();
    window_->setRootViewController(login_);
    window_->makeKeyAndVisible();
    login_->userNameTextfield()->setText("demo_anchor");
    login_->passwordTextfield()->setText("castnova-demo");
    login_->usernameDidChange();
  }
  void TearDown() override {
    if (auto captcha = login_->captchaView())
      captcha->close();
  }

  static std::shared_ptr<ProgressHUD> hud() { return ProgressHUD::shared(); }
  static std::string hudText() {
    auto label = hud()->label();
    return label && !label->isHidden() ? label->text() : std::string();
  }
  static bool hudShown() { return hud()->alpha() == 1 && hud()->hud(); }
  // The HUD's box is the topmost thing in the window.
  bool hudOnTop() const {
    auto box = hud()->hud();
    return box && !window_->subviews().empty() && window_->subviews().back() == box;
  }
  static double hideDelay(const std::string& text) {
    return 1.0 + 0.04 * static_cast<double>(base::Text::utf16Length(text));
  }
  bool captchaReady() const {
    auto captcha = login_->captchaView();
    return captcha && captcha->isShow() && !captcha->isLoading();
  }
  // Logs in as the demo anchor through the captcha; answers the prepare screen.
  std::shared_ptr<ZunoPrepareViewController> logInAsAnchor(base::ScopedManualClock& clock) {
    click(login_->loginButton());
    if (!ZunoShellTestSite::waitFor([&] { return captchaReady(); }))
      return nullptr;
    login_->captchaView()->captchaField()->setText(captchaAnswer());
    login_->captchaView()->onClickDone();
    if (!ZunoShellTestSite::waitFor([&] { return presented() != nullptr; }))
      return nullptr;
    clock.advance(2);
    return presented();
  }
  std::shared_ptr<ZunoPrepareViewController> presented() const {
    return std::dynamic_pointer_cast<ZunoPrepareViewController>(login_->presentedViewController());
  }
  // The text of the picture the site drew last, which the login checks. Not looked up by the
  // cookie the picture's request carried: the first request of a process carries none (the
  // site sets it in its answer), so a test passed only after another had left one behind.
  std::string captchaAnswer() {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().captchaAnswer;
  }

  // Clicks a view's centre as the desktop window would deliver it (window at the phone's size).
  void click(const std::shared_ptr<ui::View>& view) {
    const gfx::Point p =
        view->convertPointTo({view->bounds().midX(), view->bounds().midY()}, window_.get());
    const double scale = ui::Screen::main().scale();
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(p.x * scale);
      e.button.y = static_cast<int>(p.y * scale);
      router_.handle(e);
    }
  }
  void typeKeys(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, text, std::min(std::strlen(text), sizeof e.text.text - 1));
    router_.handle(e);
  }
  void press(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    router_.handle(e);
  }

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoLoginViewController> login_;
  host::InputRouter router_{
      host::Viewport(ui::Screen::main().pixelSize(), ui::Screen::main().pixelSize())};
};

TEST_F(LoginFeedbackTest, PlaceholdersUseTheSystemFontAtThirteenPoints) {
  for (const auto& field : {login_->userNameTextfield(), login_->passwordTextfield()}) {
    ASSERT_TRUE(field->placeholderFont());
    EXPECT_DOUBLE_EQ(field->placeholderFont()->pointSize(), 13);
    EXPECT_DOUBLE_EQ(field->font()->pointSize(), 12);
  }
}

TEST_F(LoginFeedbackTest, AnUnreachableSiteShowsTheSpinnerThenSaysWhy) {
  base::ScopedManualClock clock;
  site_.stopSite();
  click(login_->loginButton());
  // The spinner shows at once, on top.
  EXPECT_EQ(hudText(), "登录中");
  EXPECT_TRUE(hud()->spinner()->isAnimating());
  EXPECT_TRUE(hudOnTop());
  // The key request fails: the reason replaces the spinner and stays for its time.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return hudText().starts_with(ZunoLoginViewController::kUnreachableText);
  })) << hudText();
  EXPECT_FALSE(hud()->spinner()->isAnimating());
  EXPECT_TRUE(hud()->image()->image());
  EXPECT_FALSE(hud()->image()->isHidden());
  const double delay = hideDelay(hudText());
  clock.advance(delay - 0.05);
  EXPECT_TRUE(hudShown());
  clock.advance(0.05 + ProgressHUD::kAnimationDuration + 0.01);
  EXPECT_FALSE(hudShown());
  EXPECT_FALSE(presented());
}

TEST_F(LoginFeedbackTest, ACaptchaSubmitWithTheSiteGoneEndsWithAnErrorAndAUsableDialog) {
  base::ScopedManualClock clock;
  click(login_->loginButton());
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  auto captcha = login_->captchaView();
  site_.stopSite();
  click(captcha->captchaField());
  typeKeys("abcd");
  click(captcha->doneBtn());
  EXPECT_EQ(captcha->tipLab()->text(), "提交中...");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return captcha->tipLab()->text().starts_with(ZunoLoginViewController::kUnreachableText);
  })) << captcha->tipLab()->text();
  EXPECT_EQ(captcha->tipLab()->textColor(), ZunoCaptchaView::kErrorRed);
  EXPECT_TRUE(captcha->isShow());
  EXPECT_TRUE(captcha->doneBtn()->isEnabled());
  // The spinner of the first attempt is gone.
  clock.advance(ProgressHUD::kAnimationDuration + 0.01);
  EXPECT_FALSE(hudShown());
  // Another try is taken.
  click(captcha->doneBtn());
  EXPECT_EQ(captcha->tipLab()->text(), "提交中...");
}

TEST_F(LoginFeedbackTest, TheSpinnerStaysUnderTheCaptchaDialogUntilTheLoginEnds) {
  base::ScopedManualClock clock;
  click(login_->loginButton());
  EXPECT_EQ(hudText(), "登录中");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  // The dialog lies above everything, the spinner's box included, which its card covers.
  auto captcha = login_->captchaView();
  ASSERT_TRUE(hudShown());
  EXPECT_EQ(hudText(), "登录中");
  EXPECT_EQ(window_->subviews().back(), captcha);
  const gfx::Rect card = captcha->cardView()->convertRectTo(captcha->cardView()->bounds(), nullptr);
  const gfx::Rect box = hud()->hud()->frame();
  EXPECT_EQ(card.intersection(box), box) << "the box is not under the card";
  // The submit shows nothing new: the same spinner goes on under the dialog.
  click(captcha->captchaField());
  typeKeys(captchaAnswer().c_str());
  click(captcha->doneBtn());
  EXPECT_EQ(captcha->tipLab()->text(), "提交中...");
  EXPECT_EQ(hudText(), "登录中");
  EXPECT_TRUE(hud()->spinner()->isAnimating());
  EXPECT_EQ(window_->subviews().back(), captcha);
  // Until the login ends: the dialog closes and the HUD is on top again.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return presented() != nullptr; }));
  EXPECT_FALSE(captcha->isShow());
  EXPECT_TRUE(hudOnTop());
}

TEST_F(LoginFeedbackTest, CaptchaButtonsAnswerClicksAndEscapeCancels) {
  click(login_->loginButton());
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  auto captcha = login_->captchaView();
  // "换一张" loads a new picture; the change asks the window for a redraw.
  const uint64_t loads = captcha->loadCount();
  window_->takeNeedsDisplay();
  click(captcha->refreshCaptchaBtn());
  EXPECT_EQ(captcha->loadCount(), loads + 1);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !captcha->isLoading(); }));
  EXPECT_TRUE(window_->takeNeedsDisplay());
  // An empty "确定" is refused in the dialog, visibly.
  click(captcha->doneBtn());
  EXPECT_EQ(captcha->tipLab()->text(), "验证码不能为空");
  EXPECT_TRUE(window_->takeNeedsDisplay());
  // "取消" closes it and takes the spinner away.
  click(captcha->cancelBtn());
  EXPECT_FALSE(captcha->isShow());
  // Again, and Escape cancels as well.
  click(login_->loginButton());
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return login_->captchaView() != captcha && captchaReady(); }));
  press(SDLK_ESCAPE);
  EXPECT_FALSE(login_->captchaView()->isShow());
  // Once more, typed and confirmed by clicks: the screen after login.
  click(login_->loginButton());
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  captcha = login_->captchaView();
  click(captcha->captchaField());
  typeKeys(captchaAnswer().c_str());
  click(captcha->doneBtn());
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return presented() != nullptr; }));
}

// A login on its way is not sent again, however often the anchor asks for it: ten asks in one
// go (Return in the password, clicks on "登录") fetch one key, send one login and, on the
// captcha demand, load one picture. Its outcome lets the next ask through.
TEST_F(LoginFeedbackTest, ALoginOnItsWayIsSentOnceHoweverOftenItIsAskedFor) {
  auto count = [&](const char* path) { return site_.http().requestsTo(path).size(); };
  click(login_->passwordTextfield());
  ASSERT_TRUE(login_->passwordTextfield()->isFirstResponder());
  for (int i = 0; i < 5; ++i) {
    press(SDLK_RETURN);
    click(login_->loginButton());
  }
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  EXPECT_EQ(count("/account/api/login/get_key"), 1u);
  EXPECT_EQ(count("/account/api/login/v2"), 1u);
  EXPECT_EQ(count("/account/captcha"), 1u);
  EXPECT_FALSE(login_->isLoggingIn());

  // The captcha's submit is one attempt too; once it is answered the button sends again.
  auto captcha = login_->captchaView();
  captcha->captchaField()->setText("zzzz");
  press(SDLK_RETURN);
  press(SDLK_RETURN);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return login_->captchaView() != captcha && captchaReady(); }));
  EXPECT_EQ(count("/account/api/login/get_key"), 2u);
  EXPECT_EQ(count("/account/api/login/v2"), 2u);
  login_->captchaView()->close();
  ProgressHUD::dismissWithoutAnimation();
  click(login_->loginButton());
  click(login_->loginButton());
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return count("/account/api/login/v2") == 3 && !login_->isLoggingIn(); }));
  EXPECT_EQ(count("/account/api/login/get_key"), 3u);
}

// Escape on the login's captcha gives the typing back to the field it was in, so typing and
// Return go on at once without a click. At the desktop, which has no keyboard on its screen.
TEST_F(LoginFeedbackTest, EscapeOnTheCaptchaGivesTheTypingBackToTheFieldItCameFrom) {
  ui::Keyboard::shared().setHasOnScreenKeyboard(false);
  struct PhoneKeyboardAfterwards {
    ~PhoneKeyboardAfterwards() { ui::Keyboard::shared().setHasOnScreenKeyboard(true); }
  } restore;
  struct Case {
    const char* name;
    std::shared_ptr<ui::TextField> field;
    bool byReturn;  // else a click on "登录"
  };
  const Case cases[] = {
      {"Return in the password", login_->passwordTextfield(), true},
      {"a click while the user name has the typing", login_->userNameTextfield(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The spinner the last cancel took away may still be fading over the fields.
    ProgressHUD::dismissWithoutAnimation();
    click(c.field);
    ASSERT_TRUE(c.field->isFirstResponder());
    const std::string before = c.field->text();
    if (c.byReturn)
      press(SDLK_RETURN);
    else
      click(login_->loginButton());
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
    auto captcha = login_->captchaView();
    EXPECT_TRUE(captcha->captchaField()->isFirstResponder());
    press(SDLK_ESCAPE);
    EXPECT_FALSE(captcha->isShow());
    EXPECT_TRUE(c.field->isFirstResponder());
    typeKeys("x");
    EXPECT_EQ(c.field->text(), before + "x");
    press(SDLK_BACKSPACE);
    EXPECT_EQ(c.field->text(), before);
  }
  // Return in the password logs in again.
  const size_t keys = site_.http().requestsTo("/account/api/login/get_key").size();
  press(SDLK_RETURN);
  press(SDLK_RETURN);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  EXPECT_EQ(site_.http().requestsTo("/account/api/login/get_key").size(), keys + 1);
}

TEST_F(LoginFeedbackTest, HudTextsStayOnTopOfWhatAppearsAfterThemForTheirTime) {
  base::ScopedManualClock clock;
  click(login_->loginButton());
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  // A wrong captcha: "验证码错误" shows as the first dialog closes; the new dialog that opens
  // after it lies above it, as above everything.
  auto first = login_->captchaView();
  first->captchaField()->setText("zzzz");
  first->onClickDone();
  ASSERT_TRUE(
      ZunoShellTestSite::waitFor([&] { return login_->captchaView() != first && captchaReady(); }));
  EXPECT_EQ(hudText(), "验证码错误");
  EXPECT_EQ(window_->subviews().back(), login_->captchaView());
  // The card over the HUD says why a new picture came.
  EXPECT_EQ(login_->captchaView()->tipLab()->text(), "验证码错误");
  clock.advance(hideDelay("验证码错误") - 0.05);
  EXPECT_EQ(hudText(), "验证码错误");
  // (A message's timed hide is never cancelled and would also hide a later one: let it pass.)
  clock.advance(0.05 + ProgressHUD::kAnimationDuration + 0.01);
  EXPECT_FALSE(hudShown());

  // The right one: the HUD over the screen after login, presented after it. That screen asks
  // for the room at once and says so in the one HUD; the room's reply is held back, so that
  // what the HUD shows is decided by the clock alone.
  site_.http().script("GET", "/live/assistant/getRoomInfo", sitesim::Reply().delayed(600));
  auto second = login_->captchaView();
  second->captchaField()->setText(captchaAnswer());
  second->onClickDone();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return presented() != nullptr; }));
  EXPECT_EQ(hudText(), "正在获取房间信息");
  EXPECT_TRUE(hudOnTop());
  clock.advance(0.5);  // the presentation has run
  EXPECT_TRUE(presented()->view()->window()) << "the screen after login is in the window";
  EXPECT_TRUE(hudShown());
  EXPECT_EQ(hudText(), "正在获取房间信息");
  EXPECT_TRUE(hudOnTop());
  // Up to the end of "登录成功"'s time, whose hide is never cancelled and takes the spinner too.
  clock.advance(hideDelay("登录成功") - 0.5 - 0.05);
  EXPECT_TRUE(hudShown());
  EXPECT_TRUE(hudOnTop());
}

TEST_F(LoginFeedbackTest, LogOutEmptiesThePasswordAndKeepsTheUserName) {
  base::ScopedManualClock clock;
  auto prepare = logInAsAnchor(clock);
  ASSERT_TRUE(prepare);
  prepare->userSelectedLogout();
  ASSERT_TRUE(hud()->hud());
  clock.advance(ZunoPrepareViewController::kLogoutDelay + 0.6);
  EXPECT_FALSE(presented());
  EXPECT_EQ(login_->userNameTextfield()->text(), "demo_anchor");
  EXPECT_EQ(login_->passwordTextfield()->text(), "");
  EXPECT_FALSE(login_->loginButton()->isEnabled());
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().password());
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().username()) << "the stored name goes";
}

TEST_F(LoginFeedbackTest, LogOutAfterTurningToLandscapeShowsTheLoginScreenUpright) {
  base::ScopedManualClock clock;
  auto prepare = logInAsAnchor(clock);
  ASSERT_TRUE(prepare);
  // The anchor turns the prepare screen to landscape with its orientation option.
  auto option = prepare->bottomView()->optionButton(ZunoPrepareBottomView::kOrientationTag);
  ASSERT_TRUE(option);
  option->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  clock.advance(1);
  ASSERT_TRUE(ui::isLandscape(ui::Screen::main().orientation()));

  prepare->userSelectedLogout();
  clock.advance(ZunoPrepareViewController::kLogoutDelay + 0.6);
  ASSERT_FALSE(presented());
  EXPECT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::Portrait);
  const gfx::Rect bounds = login_->view()->bounds();
  EXPECT_LT(bounds.width(), bounds.height());
  // Back in portrait, the login screen does not turn again by itself.
  clock.advance(1);
  EXPECT_FALSE(login_->shouldAutorotate());
}

// The login screen made while the interface still stands in landscape (a log-out after a
// landscape broadcast restored at launch makes it the root anew) turns the interface upright
// and is laid out for it: every control inside the window, the avatar on its middle, the
// fields as wide as upright; the phone flows opened from it are upright as well.
TEST_F(LoginFeedbackTest, ALoginScreenMadeInLandscapeIsLaidOutUprightWithTheFlowsFromIt) {
  base::ScopedManualClock clock;
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setIsAutoLogin(true);
  config.setIsLiveVertical(false);
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
  ASSERT_TRUE(ui::isLandscape(ui::Screen::main().orientation()));
  auto login = std::make_shared<ZunoLoginViewController>();
  window_->setRootViewController(login);
  clock.advance(0.5);
  ASSERT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::Portrait);
  const gfx::Rect screen = window_->bounds();
  ASSERT_LT(screen.width(), screen.height());
  auto inside = [&](const std::shared_ptr<ui::View>& v) {
    const gfx::Rect r = v->convertRectTo(v->bounds(), nullptr);
    return r.x() >= 0 && r.maxX() <= screen.width() && r.y() >= 0 && r.maxY() <= screen.height();
  };
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{
           login->userNameTextfield(), login->passwordTextfield(), login->loginButton(),
           login->registerButton(), login->resetPasswordButton(), login->avatar(),
           login->versionLabel()})
    EXPECT_TRUE(inside(v)) << v->className() << " at "
                           << v->convertRectTo(v->bounds(), nullptr).x();
  EXPECT_DOUBLE_EQ(login->avatar()->convertRectTo(login->avatar()->bounds(), nullptr).midX(),
                   screen.midX());
  EXPECT_DOUBLE_EQ(login->userNameTextfield()->frame().width(), screen.width() - 2 * 38);

  // The flows, each presented from this screen and closed again.
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "registration");
    if (reset)
      click(login->resetPasswordButton());
    else
      click(login->registerButton());
    clock.advance(0.6);
    auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(login->presentedViewController());
    ASSERT_TRUE(nav);
    auto form = std::dynamic_pointer_cast<ZunoRegisterViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::Portrait);
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>{
             form->numberField(), form->getValidateCodeBtn(), form->countryItemView()})
      EXPECT_TRUE(inside(v)) << v->className();
    login->dismissViewController(false);
  }
}

}  // namespace
