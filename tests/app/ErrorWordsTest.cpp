// A reply the app cannot read (a broken site's HTML page, with status 500 or with 200, or one
// that breaks off) never leaves a pop-up without words: whichever screen asked, it shows the
// request's failure text, the data error for a reply that came and cannot be read, or the general
// network error. Each screen's requests against the site simulator on loopback.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "account/ZunoLoginViewController.h"
#include "model/ZunoError.h"
#include "platform/base/Clock.h"
#include "prepare/ZunoPrepareViewController.h"
#include "request/ZunoApiV2Base.h"
#include "service/ZunoLoginApi.h"
#include "site-sim/Reply.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserIncomeListViewController.h"

namespace {

constexpr const char* kBrokenPage =
    "<html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1></body></html>";

class ErrorWordsTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    // The prepare screen's first-run guides would cover it.
    ZunoLiveConfig::sharedConfig().setIsUserCenterGuide(true);
    ZunoLiveConfig::sharedConfig().setIsClearGuide(true);
  }

  // A prepare screen as the window's root; with `waitForRoom`, once its room has come (and the
  // spinner that asked for it has gone).
  void showPrepare(bool waitForRoom) {
    ZunoLiveConfig::sharedConfig().setRoomInfo(nullptr);
    prepare_ = std::make_shared<ZunoPrepareViewController>();
    site_.window->setRootViewController(prepare_);
    if (waitForRoom) {
      ASSERT_TRUE(ZunoShellTestSite::waitFor(
          [&] { return ZunoLiveConfig::sharedConfig().roomInfo() != nullptr; }));
    }
  }
  void logIn() {
    auto login = std::make_shared<ZunoLoginViewController>();
    site_.window->setRootViewController(login);
    login->userNameTextfield()->setText(sitesim::SiteState::kDemoUser);
    login->passwordTextfield()->setText(sitesim::SiteState::kDemoPassword);
    login->usernameDidChange();
    login->loginBtn();
    screen_ = login;
  }
  void push(std::shared_ptr<ui::ViewController> screen) {
    site_.show(std::make_shared<ui::ViewController>());
    site_.nav->pushViewController(screen, false);
    screen_ = std::move(screen);
  }

  UserInfoTestSite site_;
  std::shared_ptr<ZunoPrepareViewController> prepare_;
  std::shared_ptr<ui::ViewController> screen_;
};

TEST_F(ErrorWordsTest, EveryScreenSaysWhyWhenTheSiteSendsWhatCannotBeRead) {
  struct Case {
    const char* screen;
    const char* method;
    const char* path;
    // Opens the screen (the broken reply is in place) and makes it send the request.
    std::function<void(ErrorWordsTest&)> ask;
  };
  const Case cases[] = {
      {"go live", "GET", "/live/assistant/live_status_mng",
       [](ErrorWordsTest& t) { t.prepare_->prepareToPlayLive(); }},
      {"the room after login", "GET", "/live/assistant/getRoomInfo",
       [](ErrorWordsTest& t) { t.showPrepare(false); }},
      {"login key", "GET", "/account/api/login/get_key", [](ErrorWordsTest& t) { t.logIn(); }},
      {"login", "GET", "/account/api/login/v2", [](ErrorWordsTest& t) { t.logIn(); }},
      {"user centre profile", "GET", "/live/assistant/getRoomInfo",
       [](ErrorWordsTest& t) { t.push(ZunoUserCenterViewController::make([] {})); }},
      {"user centre cover", "POST", "/live/mhand/assistant/getCover",
       [](ErrorWordsTest& t) { t.push(ZunoUserCenterViewController::make([] {})); }},
      {"income", "POST", "/live/mhand/Assistant/income",
       [](ErrorWordsTest& t) { t.push(std::make_shared<ZunoUserIncomeDetailViewController>()); }},
      {"income records", "POST", "/live/mhand/Assistant/incomeList",
       [](ErrorWordsTest& t) { t.push(std::make_shared<ZunoUserIncomeListViewController>()); }},
  };
  struct Broken {
    int status;
    std::string shown;
    bool cut = false;  // the reply breaks off after its fields and a few bytes
  };
  const Broken replies[] = {{500, "电波无法到达哟 code:500"},
                            {200, ZunoError::kDataErrorText},
                            {200, ZunoApiV2Base::kBrokeOffText, true}};
  // A message's timed hide runs on the clock and is never cancelled: on the real clock the last
  // case's hide could take this case's message away before the wait looks.
  base::ScopedManualClock clock;
  for (const Case& c : cases) {
    for (const Broken& broken : replies) {
      SCOPED_TRACE(testing::Message()
                   << c.screen << ", status " << broken.status << (broken.cut ? ", cut off" : ""));
      // The go-live case starts from a prepare screen that has its room.
      if (std::string(c.path) == "/live/assistant/live_status_mng")
        showPrepare(true);
      ProgressHUD::dismissWithoutAnimation();
      sitesim::Reply reply =
          sitesim::Reply::text(kBrokenPage, broken.status, "text/html; charset=utf-8");
      if (broken.cut)
        reply = sitesim::Reply::text("{\"code\":0,\"data\":{", 200, "application/json").cutAfter(8);
      site_.http().script(c.method, c.path, reply);
      const size_t before = site_.http().requestsTo(c.path).size();
      c.ask(*this);
      std::string said;  // the last words the pop-up showed
      EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
        if (std::string text = UserInfoTestSite::hudText(); !text.empty())
          said = text;
        return site_.http().requestsTo(c.path).size() > before && said == broken.shown;
      })) << "the pop-up said \""
          << said << "\"";
      site_.http().clearScripts();
    }
  }
}

// A refusal whose "msg" is a list or a dictionary carries no words of the site's: the pop-up says
// what it says for a refusal without any, never the reply's shape.
TEST_F(ErrorWordsTest, ARefusalsMessageThatIsAListOrDictionaryNeverShowsAsWords) {
  struct Case {
    const char* screen;
    const char* path;
    std::function<void(ErrorWordsTest&)> ask;
  };
  const Case cases[] = {
      {"go live", "/live/assistant/live_status_mng",
       [](ErrorWordsTest& t) { t.prepare_->prepareToPlayLive(); }},
      {"login key", "/account/api/login/get_key", [](ErrorWordsTest& t) { t.logIn(); }},
      {"income", "/live/mhand/Assistant/income",
       [](ErrorWordsTest& t) { t.push(std::make_shared<ZunoUserIncomeDetailViewController>()); }},
  };
  const char* const bodies[] = {R"({"code":-1,"msg":[[[]]]})", R"({"code":-1,"msg":{"a":[]}})"};
  base::ScopedManualClock clock;
  for (const Case& c : cases) {
    for (const char* body : bodies) {
      SCOPED_TRACE(testing::Message() << c.screen << ", " << body);
      if (std::string(c.path) == "/live/assistant/live_status_mng")
        showPrepare(true);
      ProgressHUD::dismissWithoutAnimation();
      const std::string method =
          std::string(c.path) == "/live/mhand/Assistant/income" ? "POST" : "GET";
      site_.http().script(method, c.path, sitesim::Reply::text(body, 200, "application/json"));
      const size_t before = site_.http().requestsTo(c.path).size();
      c.ask(*this);
      std::string said;
      EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
        if (std::string text = UserInfoTestSite::hudText(); !text.empty())
          said = text;
        return site_.http().requestsTo(c.path).size() > before &&
               said == ZunoError::kNetworkErrorText;
      })) << "the pop-up said \""
          << said << "\"";
      site_.http().clearScripts();
    }
  }
}

// A login whose reply is held back (its headers never come) is given up at the login's
// deadline, and the screen says it timed out. The bound only a hang can miss; the reply itself
// would come a minute later.
TEST_F(ErrorWordsTest, ALoginHeldBackIsGivenUpAtItsDeadlineAndSaysSo) {
  ProgressHUD::dismissWithoutAnimation();
  site_.http().script("GET", "/account/api/login/v2",
                      sitesim::Reply::json({{"code", 0}}).delayed(60));
  logIn();
  std::string said;
  EXPECT_TRUE(ZunoShellTestSite::waitFor(
      [&] {
        if (std::string text = UserInfoTestSite::hudText(); !text.empty())
          said = text;
        return said == ZunoApiV2Base::kTimedOutText;
      },
      ZunoLoginApi::kTimeoutSeconds + 30))
      << "the pop-up said \"" << said << "\"";
  site_.http().clearScripts();
}

}  // namespace
