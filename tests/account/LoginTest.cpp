#include <gtest/gtest.h>

#include <mutex>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "model/ZunoError.h"
#include "platform/base/Clock.h"
#include "platform/ui/Keyboard.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/support/AlteredReplies.h"

namespace {

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    login_ = std::make_shared<ZunoLoginViewController>();
    window_->setRootViewController(login_);
    window_->makeKeyAndVisible();
  }

  void type(const std::string& name, const std::string& password) {
    login_->userNameTextfield()->setText(name);
    login_->passwordTextfield()->setText(password);
    login_->usernameDidChange();
  }

  std::string hudText() const {
    auto label = ProgressHUD::shared()->label();
    return label ? label->text() : std::string();
  }

  std::shared_ptr<ZunoPrepareViewController> presented() const {
    return std::dynamic_pointer_cast<ZunoPrepareViewController>(login_->presentedViewController());
  }

  bool captchaReady() const {
    auto captcha = login_->captchaView();
    return captcha && captcha->isShow() && !captcha->isLoading();
  }

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoLoginViewController> login_;
};

TEST_F(LoginTest, ButtonNeedsANameAndSixPasswordCharacters) {
  struct Case {
    std::string name, password;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"a", "12345", false},
      {"a", "123456", true},
      {"", "123456", false},
      {"a", "密码密码密码", true},  // six characters, counted as the screen counts them
  };
  for (const auto& c : cases) {
    type(c.name, c.password);
    login_->passwordDidChange();
    EXPECT_EQ(login_->loginButton()->isEnabled(), c.enabled) << c.name << "/" << c.password;
    EXPECT_EQ(login_->loginButton()->backgroundColor(),
              c.enabled ? gfx::Color::whiteColor() : ZunoLoginViewController::kLightBlue);
  }
}

TEST_F(LoginTest, RegisterSuccessRefillsButOnlyEnablesWithALongEnoughPassword) {
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setUsername("13800000000");
  config.setPassword("12345");
  base::NotificationCenter::defaultCenter().post(ZunoLiveRegisterSuccessNotification);
  EXPECT_EQ(login_->userNameTextfield()->text(), "13800000000");
  EXPECT_EQ(login_->passwordTextfield()->text(), "12345");
  EXPECT_FALSE(login_->loginButton()->isEnabled());
  config.setPassword("123456");
  base::NotificationCenter::defaultCenter().post(ZunoLiveRegisterSuccessNotification);
  EXPECT_TRUE(login_->loginButton()->isEnabled());
}

TEST_F(LoginTest, EachRefusalCodeShowsItsText) {
  struct Case {
    int64_t code;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {-106, "帐号未激活"},
      {-503, "调用速度过快"},
      {-625, "密码错误次数过多"},
      {-626, "用户不存在"},
      {-627, "密码错误"},
      {-628, "密码太弱"},
      {-652, "用户名与手机号重复，请联系管理员"},
      {-662, "加密后的密码已过期"},
      {-400, "服务器自己的话"},
  };
  type("demo_anchor", "castnova-demo");
  for (const auto& c : cases) {
    site_.http().script("GET", "/account/api/login/v2",
                        sitesim::Reply::json({{"code", c.code}, {"message", "服务器自己的话"}}));
    login_->loginBtn();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == c.expected; }))
        << c.code << " showed \"" << hudText() << "\"";
    EXPECT_FALSE(presented());
    ProgressHUD::dismissWithoutAnimation();
  }
  // Only the typed user name is kept; no session.
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().username(), "demo_anchor");
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().accessKey());
}

// The site's "message" gives the words only when it is a text or a number; a list or a
// dictionary there is told as a refusal without a message.
TEST_F(LoginTest, ARefusalsMessageIsWordsOnlyWhenItIsATextOrANumber) {
  struct Case {
    const char* message;
    std::string expected;
  };
  const Case cases[] = {
      {R"([["x"]])", ""},
      {R"({"why":"x"})", ""},
      {"null", ""},
      {"7", "7"},
      {R"("服务器自己的话")", "服务器自己的话"},
  };
  type("demo_anchor", "castnova-demo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    site_.http().script(
        "GET", "/account/api/login/v2",
        sitesim::Reply::text(std::string(R"({"code":-400,"message":)") + c.message + "}", 200,
                             "application/json"));
    const size_t before = site_.http().requestsTo("/account/api/login/v2").size();
    login_->loginBtn();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
      return site_.http().requestsTo("/account/api/login/v2").size() > before &&
             !login_->isLoggingIn();
    }));
    ASSERT_TRUE(login_->lastFailure());
    EXPECT_EQ(login_->lastFailure()->code, -400);
    EXPECT_EQ(login_->lastFailure()->text, c.expected);
    ProgressHUD::dismissWithoutAnimation();
  }
}

TEST_F(LoginTest, ASuccessCodeWithoutTheSessionIsAFailureWithItsReason) {
  const std::vector<nlohmann::json> replies = {
      {{"code", 0}},
      {{"code", 0}, {"access_key", nullptr}, {"mid", nullptr}},
      {{"code", 0}, {"access_key", ""}, {"mid", 100001}},
      {{"code", 0}, {"access_key", "key"}, {"mid", 0}},
      {{"code", 0}, {"access_key", "key"}},
      // A key that is no text is none, however it reads as one.
      {{"code", 0}, {"access_key", 12345}, {"mid", 100001}},
      {{"code", 0}, {"access_key", 9223372036854775808ull}, {"mid", 100001}},
      {{"code", 0}, {"access_key", 1e308}, {"mid", 100001}},
      {{"code", 0}, {"access_key", true}, {"mid", 100001}},
  };
  type("demo_anchor", "castnova-demo");
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.dump());
    site_.http().script("GET", "/account/api/login/v2", sitesim::Reply::json(reply));
    login_->loginBtn();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
      return hudText() == ZunoLoginViewController::kIncompleteLoginText;
    })) << hudText();
    ASSERT_TRUE(login_->lastFailure());
    EXPECT_EQ(login_->lastFailure()->text, ZunoLoginViewController::kIncompleteLoginText);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(ZunoLiveConfig::sharedConfig().accessKey());
    EXPECT_FALSE(ZunoLiveConfig::sharedConfig().mid());
    ProgressHUD::dismissWithoutAnimation();
  }
}

// A success whose access key is longer than any the site issues, or a reply that cannot be read
// (a number of megabytes, junk after its end): the login is refused in words that say so, and
// nothing of the key is kept.
TEST_F(LoginTest, ASessionKeyNoSiteIssuesOrAReplyThatCannotBeReadIsRefusedAndNothingKept) {
  const std::string longKey(257, 'k');
  const std::string unusable = "登录失败：服务器返回的登录凭据无效";
  struct Case {
    const char* name;
    sitesim::Reply reply;
    std::string said;
  };
  const Case cases[] = {
      {"a key of 257 bytes",
       sitesim::Reply::json({{"code", 0}, {"access_key", longKey}, {"mid", 100001}}), unusable},
      {"a key of 3 MB",
       sitesim::Reply::json(
           {{"code", 0}, {"access_key", std::string(size_t{3} << 20, 'k')}, {"mid", 100001}}),
       unusable},
      {"a number of 3 MB",
       sitesim::Reply::bytes(
           R"({"code":0,"access_key":"key","mid":)" + std::string(size_t{3} << 20, '7') + "}",
           "application/json"),
       ZunoError::kDataErrorText},
      {"junk after its end",
       sitesim::Reply::bytes(R"({"code":0,"access_key":"key","mid":100001,"message":")" +
                                 std::string(1200000, 'm') + "\"} junk",
                             "application/json"),
       ZunoError::kDataErrorText},
  };
  type("demo_anchor", "castnova-demo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site_.http().script("GET", "/account/api/login/v2", c.reply);
    login_->loginBtn();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == c.said; })) << hudText();
    ASSERT_TRUE(login_->lastFailure());
    EXPECT_EQ(login_->lastFailure()->text, c.said);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(ZunoLiveConfig::sharedConfig().accessKey());
    EXPECT_FALSE(ZunoLiveConfig::sharedConfig().mid());
    ProgressHUD::dismissWithoutAnimation();
  }
}

// A value of the login key's or the login's reply that is a list or an object, where a text or a
// number goes, is wrong data the site sent: the screen says so in the words of a reply that
// cannot be read, not that the network failed, and nothing is kept.
TEST_F(LoginTest, AValueOfTheKeyOrTheLoginThatIsAListOrAnObjectIsADataError) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"/account/api/login/get_key", "hash"}, {"/account/api/login/get_key", "key"},
      {"/account/api/login/v2", "code"},      {"/account/api/login/v2", "mid"},
      {"/account/api/login/v2", "ts"},        {"/account/api/login/v2", "message"},
      {"/account/api/login/v2", "expires"},
  };
  const nlohmann::json shapes[] = {nlohmann::json::array({1}), {{"k", "v"}}};
  {
    // The site takes the password without a captcha: the login's own reply is what is tried.
    std::lock_guard lock(site_.state().mutex());
    site_.state().captchaAfterFailures = 1000;
  }
  type("demo_anchor", "castnova-demo");
  for (const Case& c : cases) {
    for (const nlohmann::json& shape : shapes) {
      SCOPED_TRACE(testing::Message() << c.path << " " << c.key << ": " << shape.dump());
      // The site's own reply with the one value replaced; a login without its session or its
      // time gets them, so that only the value tried is wrong.
      const std::string path = c.path;
      const std::string key = c.key;
      testsupport::alterJsonRepliesTo(site_.http(), path, [path, key, shape](nlohmann::json& body) {
        if (path.ends_with("/v2")) {
          for (const char* given : {"mid", "ts", "message", "expires"})
            body.emplace(given, given == std::string("mid") ? nlohmann::json(100001) : "1");
        }
        body[key] = shape;
      });
      const size_t before = site_.http().requestsTo(c.path).size();
      login_->loginBtn();
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
        return site_.http().requestsTo(c.path).size() > before && !login_->isLoggingIn();
      }));
      EXPECT_EQ(hudText(), ZunoError::kDataErrorText);
      ASSERT_TRUE(login_->lastFailure());
      EXPECT_EQ(login_->lastFailure()->text, ZunoError::kDataErrorText);
      EXPECT_FALSE(presented());
      EXPECT_FALSE(ZunoLiveConfig::sharedConfig().accessKey());
      site_.http().setAround(nullptr);
      ProgressHUD::dismissWithoutAnimation();
    }
  }
}

// A key of 256 bytes, the longest a login may answer, is a session: the login goes through and
// the key is kept whole.
TEST_F(LoginTest, ASessionKeyOfTwoHundredAndFiftySixBytesLogsIn) {
  const std::string key(256, 'k');
  type("demo_anchor", "castnova-demo");
  site_.http().script("GET", "/account/api/login/v2",
                      sitesim::Reply::json({{"code", 0}, {"access_key", key}, {"mid", 100001}}));
  login_->loginBtn();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return presented() != nullptr; })) << hudText();
  EXPECT_FALSE(login_->lastFailure());
  auto& config = ZunoLiveConfig::sharedConfig();
  ASSERT_TRUE(config.accessKey());
  EXPECT_EQ(config.accessKey()->size(), 256u);
  EXPECT_EQ(*config.accessKey(), key);
  EXPECT_EQ(config.mid(), "100001");
}

TEST_F(LoginTest, ATransportFailureShowsItsReasonAndLogsNobodyIn) {
  type("demo_anchor", "castnova-demo");
  site_.http().script("GET", "/account/api/login/v2", sitesim::Reply::closeConnection());
  login_->loginBtn();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return site_.http().requestsTo("/account/api/login/v2").size() == 1 &&
           ProgressHUD::shared()->image() &&
           hudText().starts_with(ZunoLoginViewController::kUnreachableText);
  })) << hudText();
  EXPECT_FALSE(presented());
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().accessKey());
}

TEST_F(LoginTest, CaptchaCycleWithTheCookieEndsOnTheScreenAfterLogin) {
  type("demo_anchor", "castnova-demo");
  login_->loginBtn();
  // -105: the dialog opens with no error text and loads a picture with a fresh cookie.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  auto first = login_->captchaView();
  EXPECT_EQ(first->tipLab()->text(), "输入验证码");
  ASSERT_TRUE(first->captchaImgView()->image());
  EXPECT_EQ(first->captchaImgView()->image()->pixelWidth(), sitesim::CaptchaSite::kWidth);
  auto pictures = site_.http().requestsTo("/account/captcha");
  ASSERT_EQ(pictures.size(), 1u);

  // A wrong text: "验证码错误" and a new dialog with a new picture.
  first->captchaField()->setText("zzzz");
  first->onClickDone();
  EXPECT_EQ(first->tipLab()->text(), "提交中...");
  EXPECT_FALSE(first->doneBtn()->isEnabled());
  ASSERT_TRUE(
      ZunoShellTestSite::waitFor([&] { return login_->captchaView() != first && captchaReady(); }));
  EXPECT_FALSE(first->isShow());
  EXPECT_EQ(hudText(), "验证码错误");
  pictures = site_.http().requestsTo("/account/captcha");
  ASSERT_EQ(pictures.size(), 2u);
  auto cookie = pictures[1].cookie(sitesim::CaptchaSite::kCookieName);
  ASSERT_TRUE(cookie) << "the second picture request carries the cookie the first one set";
  auto answer = sitesim::CaptchaSite::textForCookie(*cookie);
  ASSERT_TRUE(answer);

  // The right text of the picture shown last.
  auto second = login_->captchaView();
  second->captchaField()->setText(*answer);
  second->onClickDone();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return presented() != nullptr; }));
  EXPECT_FALSE(second->isShow());
  auto logins = site_.http().requestsTo("/account/api/login/v2");
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_FALSE(logins[0].queryValue("captcha"));
  EXPECT_EQ(logins[1].queryValue("captcha"), "zzzz");
  EXPECT_EQ(logins[2].queryValue("captcha"), *answer);
  EXPECT_EQ(logins[2].cookie(sitesim::CaptchaSite::kCookieName), cookie);
  // The password never travels in clear.
  for (const auto& request : logins)
    EXPECT_EQ(request.target.find("castnova-demo"), std::string::npos);
  // Every attempt fetched a fresh key.
  EXPECT_EQ(site_.http().requestsTo("/account/api/login/get_key").size(), 3u);

  auto& config = ZunoLiveConfig::sharedConfig();
  EXPECT_EQ(config.mid(), std::to_string(sitesim::SiteState::kDemoMid));
  ASSERT_TRUE(config.accessKey());
  EXPECT_FALSE(config.accessKey()->empty());
  EXPECT_TRUE(config.expires());
}

TEST_F(LoginTest, CancellingTheCaptchaDismissesTheSpinner) {
  type("demo_anchor", "castnova-demo");
  login_->loginBtn();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return captchaReady(); }));
  login_->captchaView()->onClickClose();
  EXPECT_FALSE(login_->captchaView()->isShow());
  EXPECT_FALSE(login_->captchaView()->superview());
  EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), ZunoLoginViewController::kRestPosition);
}

TEST_F(LoginTest, EditingLiftsTheFormAndReturnMovesOnOrCloses) {
  base::ScopedManualClock clock;
  EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 278);
  EXPECT_DOUBLE_EQ(login_->heightConstraints(), 667 * 220.0 / 568.0);
  login_->textFieldDidBeginEditing(*login_->userNameTextfield());
  EXPECT_DOUBLE_EQ(login_->backgroundImageView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 115);
  EXPECT_DOUBLE_EQ(login_->avatar()->alpha(), 1);
  clock.advance(0.6);

  // Return in the user name moves on; in the password with the button off it closes.
  login_->userNameTextfield()->becomeFirstResponder();
  login_->textFieldShouldReturn(*login_->userNameTextfield());
  EXPECT_TRUE(login_->passwordTextfield()->isFirstResponder());
  login_->textFieldShouldReturn(*login_->passwordTextfield());
  EXPECT_FALSE(login_->passwordTextfield()->isFirstResponder());
  EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 278);
  EXPECT_DOUBLE_EQ(login_->avatar()->alpha(), 0);
  EXPECT_DOUBLE_EQ(login_->backgroundImageView()->alpha(), 1);
  EXPECT_EQ(site_.http().requestCount(), 0u);
}

// Escape in either login field ends the typing, as on the other forms: the caret goes, what is
// typed next reaches no field, the form is back at rest and what was typed stays.
TEST_F(LoginTest, EscapeEndsTheTypingInEitherField) {
  base::ScopedManualClock clock;
  struct Case {
    const char* name;
    std::shared_ptr<ui::TextField> field;
  };
  const Case cases[] = {{"user name", login_->userNameTextfield()},
                        {"password", login_->passwordTextfield()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.field->becomeFirstResponder());
    window_->sendText("abc");
    clock.advance(0.6);
    ASSERT_EQ(c.field->text(), "abc");
    EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 115);
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock.advance(0.6);
    EXPECT_FALSE(c.field->isFirstResponder()) << "Escape did not end the typing";
    window_->sendText("x");
    EXPECT_EQ(c.field->text(), "abc");
    EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 278);
    EXPECT_DOUBLE_EQ(login_->avatar()->alpha(), 0);
    EXPECT_DOUBLE_EQ(login_->backgroundImageView()->alpha(), 1);
    EXPECT_EQ(window_->frontViewController(), login_);
  }
}

// At a desktop a failed login leaves the typing in the password, whether the attempt came from
// Return there or from a click on "登录" (which ends the typing): Return tries again at once.
TEST_F(LoginTest, AfterAFailedLoginReturnInThePasswordTriesAgain) {
  ui::Keyboard::shared().setHasOnScreenKeyboard(false);
  struct Restore {
    ~Restore() { ui::Keyboard::shared().setHasOnScreenKeyboard(true); }
  } restore;
  struct Case {
    const char* name;
    bool byClick;
    std::string path;
    sitesim::Reply reply;
  };
  const Case cases[] = {
      {"Return, refused", false, "/account/api/login/v2",
       sitesim::Reply::json({{"code", -627}, {"message", "密码错误"}})},
      {"click, refused", true, "/account/api/login/v2",
       sitesim::Reply::json({{"code", -627}, {"message", "密码错误"}})},
      {"click, no reply", true, "/account/api/login/v2", sitesim::Reply::closeConnection()},
      {"click, no login key", true, "/account/api/login/get_key", sitesim::Reply::withStatus(500)},
  };
  type("demo_anchor", "castnova-demo");
  auto keys = [&] { return site_.http().requestsTo("/account/api/login/get_key").size(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site_.http().script("GET", c.path, c.reply);
    const size_t before = keys();
    if (c.byClick) {
      window_->layoutIfNeeded();
      auto button = login_->loginButton();
      const gfx::Point p = button->convertPointTo(button->bounds().center(), nullptr);
      window_->sendTouch(ui::TouchPhase::Began, p);
      window_->sendTouch(ui::TouchPhase::Ended, p);
    } else {
      ASSERT_TRUE(login_->passwordTextfield()->becomeFirstResponder());
      window_->sendReturn();
    }
    ASSERT_TRUE(login_->isLoggingIn()) << "the attempt did not start";
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !login_->isLoggingIn(); }));
    EXPECT_EQ(keys(), before + 1);
    EXPECT_FALSE(presented());
    EXPECT_TRUE(login_->passwordTextfield()->isFirstResponder());
    site_.http().script("GET", c.path, c.reply);
    window_->sendReturn();
    EXPECT_TRUE(login_->isLoggingIn()) << "Return did not log in again";
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !login_->isLoggingIn(); }));
    EXPECT_EQ(keys(), before + 2);
    ProgressHUD::dismissWithoutAnimation();
    login_->endEditing();
  }
}

// The form rises only to clear a keyboard on the screen. A desktop window has none: there the
// form stays where it is drawn, so a click on the password field after one on the user name
// lands on it; the avatar and the background change as on the phone.
TEST_F(LoginTest, TheFormRisesOnlyForAKeyboardOnTheScreen) {
  base::ScopedManualClock clock;
  struct Case {
    bool onScreenKeyboard;
    double formWhileEditing;
  };
  struct PhoneKeyboardAfterwards {
    ~PhoneKeyboardAfterwards() { ui::Keyboard::shared().setHasOnScreenKeyboard(true); }
  } phoneKeyboardAfterwards;
  for (const Case& c : {Case{true, 115}, Case{false, 278}}) {
    SCOPED_TRACE(c.onScreenKeyboard ? "phone" : "desktop");
    ui::Keyboard::shared().setHasOnScreenKeyboard(c.onScreenKeyboard);
    auto name = login_->userNameTextfield();
    auto password = login_->passwordTextfield();
    const gfx::Point nameDrawn = name->convertPointTo(name->bounds().center(), nullptr);
    const gfx::Point passwordDrawn = password->convertPointTo(password->bounds().center(), nullptr);
    window_->sendTouch(ui::TouchPhase::Began, nameDrawn);
    window_->sendTouch(ui::TouchPhase::Ended, nameDrawn);
    ASSERT_TRUE(name->isFirstResponder());
    clock.advance(0.6);
    EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), c.formWhileEditing);
    EXPECT_DOUBLE_EQ(login_->avatar()->alpha(), 1);
    EXPECT_DOUBLE_EQ(login_->backgroundImageView()->alpha(), 0);
    if (!c.onScreenKeyboard) {
      window_->sendTouch(ui::TouchPhase::Began, passwordDrawn);
      window_->sendTouch(ui::TouchPhase::Ended, passwordDrawn);
      EXPECT_TRUE(password->isFirstResponder());
      EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 278);
    }
    login_->endEditing();
    EXPECT_DOUBLE_EQ(login_->textfieldConstraints(), 278);
  }
}

TEST(ShortPhoneLoginTest, FormMovesBetweenTwoHundredAndThirtyWithoutTheAvatar) {
  ZunoShellTestSite site;
  ui::Screen::main().configure({320, 480}, 2);
  base::ScopedManualClock clock;
  auto login = std::make_shared<ZunoLoginViewController>();
  login->loadViewIfNeeded();
  EXPECT_TRUE(ZunoLoginViewController::isShortPhone());
  EXPECT_DOUBLE_EQ(login->textfieldConstraints(), 200);
  login->textFieldDidBeginEditing(*login->passwordTextfield());
  EXPECT_DOUBLE_EQ(login->textfieldConstraints(), 30);
  EXPECT_DOUBLE_EQ(login->avatar()->alpha(), 0);
  login->endEditing();
  EXPECT_DOUBLE_EQ(login->textfieldConstraints(), 200);
  ui::Screen::main().reset();
}

TEST(RestoredLandscapeLoginTest, TurnsThePortraitBackThenRefusesRotation) {
  ZunoShellTestSite site;
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setIsAutoLogin(true);
  config.setIsLiveVertical(false);
  base::ScopedManualClock clock;
  auto login = std::make_shared<ZunoLoginViewController>();
  login->loadViewIfNeeded();
  EXPECT_TRUE(login->shouldAutorotate());
  EXPECT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::Portrait);
  clock.advance(0.31);
  EXPECT_FALSE(login->shouldAutorotate());
}

TEST_F(LoginTest, LoginScreenMatchesItsReferencePicture) {
  type("demo_anchor", "castnova-demo");
  EXPECT_TRUE(matchesReference(*window_, "tests/account/reference/login.png"));
}

}  // namespace
