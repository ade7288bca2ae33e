// A new anchor's first runs in a real desktop window on a virtual display (Xvfb), by mouse and
// keyboard only (xdotool), from a fresh app home. The first run: the guide poster's "跳过",
// "注册" with a new phone number, the picture captcha and the SMS code as the simulator tells
// them, the password and the nickname, "完成", and a login with the new account (its captcha
// included). The first prepare screen stands upright with the orientation option on portrait,
// and the user-centre guide covers the screen; a click on it brings the scene-type guide, which
// covers the screen with its hole on "人物"; a click in the hole opens the scene-type popup. The
// new account then goes live to a local nginx ingest, stays on the air for a few seconds and
// ends the broadcast through the stop alert; its room is closed on the site again. Two later
// runs on the kept session, one with portrait and one with landscape broadcasts, each on a home
// whose guides were not seen, find the screen in that orientation with both guides covering it
// and the hole on "人物"; a click in the hole and one on the user-centre guide clear them. Every
// click must reach the control drawn under the pixel clicked. Skipped where no Xvfb, xdotool or
// nginx is installed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/ZunoCaptchaView.h"
#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "account/ZunoSettingPassWordViewController.h"
#include "account/ZunoValidateCodeViewController.h"
#include "app/ZunoWindow.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlQuery.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tests/app/PrepareGuideChecks.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/WindowIngest.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

using ViewPtr = std::shared_ptr<ui::View>;
using windowtest::onScreen;
using windowtest::prepareScreen;
using windowtest::Step;
using windowtest::viewNamed;

constexpr const char* kPhone = "13912340000";
constexpr const char* kPassword = "first-run-1";
constexpr const char* kNickname = "first_anchor";

// A simulator-only route's plain-text answer (the captcha peek goes through the app's own
// cookie jar, so it tells the picture this app was shown).
std::string peek(const std::string& url) {
  auto result = net::HttpClient::get(url, 5);
  return result.ok() && result.status() == 200 ? result.response.body : std::string();
}

std::shared_ptr<ZunoLoginViewController> loginScreen() {
  auto window = ZunoWindow::current();
  return std::dynamic_pointer_cast<ZunoLoginViewController>(window ? window->rootViewController()
                                                                   : nullptr);
}

// The screen on top of the login screen's flow (registration), once it stands still.
template <class T>
std::shared_ptr<T> flowTop() {
  auto login = loginScreen();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
      login ? login->presentedViewController() : nullptr);
  return nav && !nav->isTransitioning() ? std::dynamic_pointer_cast<T>(nav->topViewController())
                                        : nullptr;
}

ViewPtr roomView() {
  auto prepare = prepareScreen();
  auto container = std::dynamic_pointer_cast<ZunoLiveViewController>(
      prepare ? prepare->presentedViewController() : nullptr);
  auto room = container ? container->viewController() : nullptr;
  return room && room->isViewLoaded() ? room->view() : nullptr;
}

std::shared_ptr<media::LiveSession> session() {
  auto core = ZunoLiveVideoCore::sharedinstance();
  return core ? core->session() : nullptr;
}

// The guide of type V over the prepare screen, or null.
template <class V>
std::shared_ptr<V> guideOf(const std::shared_ptr<ZunoPrepareViewController>& prepare) {
  return prepare ? guidecheck::guideOver<V>(*prepare) : nullptr;
}

// A field clicked, then `text` typed into it (the text asked for when it is typed).
void fill(std::vector<Step>& steps,
          const std::string& name,
          std::function<std::shared_ptr<ui::TextField>()> field,
          std::function<std::string()> text) {
  auto typed = std::make_shared<std::string>();
  steps.push_back({"the " + name + " field", [field]() -> ViewPtr { return field(); },
                   [field] {
                     auto f = field();
                     return f && f->isFirstResponder();
                   }});
  steps.push_back({name,
                   [field]() -> ViewPtr {
                     auto f = field();
                     return f && f->isFirstResponder() ? f : nullptr;
                   },
                   [field, typed] {
                     auto f = field();
                     return f && !typed->empty() && f->text() == *typed;
                   },
                   0, [text, typed] { return *typed = text(); }});
}

// The picture captcha over a screen: its field, the text the simulator tells, "确定".
void solveCaptcha(std::vector<Step>& steps,
                  const std::string& where,
                  std::function<std::shared_ptr<ZunoCaptchaView>()> captcha,
                  std::function<bool()> passed) {
  fill(
      steps, where + " captcha",
      [captcha]() -> std::shared_ptr<ui::TextField> {
        auto c = captcha();
        return c && c->isShow() && !c->isLoading() ? c->captchaField() : nullptr;
      },
      [] { return peek(ZunoServiceHosts::url(ZunoSite::Account, "/captcha/peek")); });
  steps.push_back({"the " + where + " captcha's 确定",
                   [captcha]() -> ViewPtr {
                     auto c = captcha();
                     return c && c->isShow() ? c->doneBtn() : nullptr;
                   },
                   std::move(passed)});
}

// From the login screen of a fresh home to the first prepare screen: registration and login.
std::vector<Step> registerAndLogIn() {
  std::vector<Step> s;
  s.push_back({"注册",
               []() -> ViewPtr {
                 auto login = loginScreen();
                 return login && !login->presentedViewController() ? login->registerButton()
                                                                   : nullptr;
               },
               [] { return flowTop<ZunoRegisterViewController>() != nullptr; }});
  auto reg = [] { return flowTop<ZunoRegisterViewController>(); };
  fill(
      s, "number",
      [reg]() -> std::shared_ptr<ui::TextField> { return reg() ? reg()->numberField() : nullptr; },
      [] { return std::string(kPhone); });
  s.push_back({"获取验证码",
               [reg]() -> ViewPtr { return reg() ? reg()->getValidateCodeBtn() : nullptr; },
               [reg] { return reg() && reg()->captchaView() && reg()->captchaView()->isShow(); }});
  solveCaptcha(
      s, "registration", [reg] { return reg() ? reg()->captchaView() : nullptr; },
      [] { return flowTop<ZunoValidateCodeViewController>() != nullptr; });
  auto code = [] { return flowTop<ZunoValidateCodeViewController>(); };
  fill(
      s, "SMS code",
      [code]() -> std::shared_ptr<ui::TextField> { return code() ? code()->codeField() : nullptr; },
      [] {
        return peek(net::UrlQuery::appendTo(ZunoServiceHosts::url(ZunoSite::Passport, "/sms/peek"),
                                            {{"tel", kPhone}}));
      });
  s.push_back({"下一步", [code]() -> ViewPtr { return code() ? code()->nextBtn() : nullptr; },
               [] { return flowTop<ZunoSettingPassWordViewController>() != nullptr; }});
  auto password = [] { return flowTop<ZunoSettingPassWordViewController>(); };
  fill(
      s, "password",
      [password]() -> std::shared_ptr<ui::TextField> {
        return password() ? password()->passWordField() : nullptr;
      },
      [] { return std::string(kPassword); });
  fill(
      s, "nickname",
      [password]() -> std::shared_ptr<ui::TextField> {
        return password() ? password()->nickNameField() : nullptr;
      },
      [] { return std::string(kNickname); });
  s.push_back({"完成",
               [password]() -> ViewPtr { return password() ? password()->completeBtn() : nullptr; },
               [] {
                 auto login = loginScreen();
                 return login && !login->presentedViewController() &&
                        login->userNameTextfield()->text() == kPhone;
               }});
  s.push_back({"登录",
               []() -> ViewPtr {
                 auto login = loginScreen();
                 return login && login->loginButton()->isEnabled() ? login->loginButton() : nullptr;
               },
               [] {
                 auto login = loginScreen();
                 return login && login->captchaView() && login->captchaView()->isShow();
               }});
  solveCaptcha(
      s, "login",
      [] {
        auto login = loginScreen();
        return login ? login->captchaView() : nullptr;
      },
      [] { return prepareScreen() != nullptr; });
  return s;
}

// The prepare screen is on top, standing in the orientation `vertical` names, the window with
// it, and its option shows that orientation; the road is told why not.
bool standsInItsOrientation(windowtest::RoadDriver& road, bool vertical) {
  auto prepare = prepareScreen();
  if (!prepare || !prepare->isVisible() || prepare->presentedViewController()) {
    road.note("no prepare screen on top");
    return false;
  }
  const bool landscape = ui::isLandscape(ui::Screen::main().orientation());
  const bool portraitShape = windowtest::portraitWindow(road.hand());
  const bool landscapeShape = windowtest::landscapeWindow(road.hand());
  const auto option = prepare->bottomView()->optionButton(ZunoPrepareBottomView::kOrientationTag);
  if (landscape == vertical || !(vertical ? portraitShape : landscapeShape) ||
      ZunoLiveConfig::sharedConfig().isLiveVertical() != vertical ||
      option->isSelected() == vertical) {
    road.note(std::string("the screen is ") + (landscape ? "landscape" : "portrait") +
              ", the window " +
              (portraitShape    ? "portrait"
               : landscapeShape ? "landscape"
                                : "of neither shape") +
              ", the option on " + (option->isSelected() ? "landscape" : "portrait"));
    return false;
  }
  return true;
}

// The window's picture now, kept beside the test's other pictures for a person to look at;
// answers true, so that a step's check can end with it.
bool keepPicture(const std::string& name) {
  auto window = ZunoWindow::current();
  if (auto picture = window ? window->snapshotImage() : nullptr)
    picture->writePNG(std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/" + name);
  return true;
}

// Whether a guide stands in place; the road is told why not.
bool userCentreGuideInPlace(windowtest::RoadDriver& road) {
  auto guide = guideOf<ZunoPrepareGuideView>(prepareScreen());
  const std::string wrong = guide ? guidecheck::userCentreGuide(*guide) : "no user-centre guide";
  road.note(wrong);
  return wrong.empty();
}

bool sceneTypeGuideInPlace(windowtest::RoadDriver& road) {
  auto prepare = prepareScreen();
  auto mask = guideOf<ZunoGuideMaskView>(prepare);
  const std::string wrong =
      mask ? guidecheck::sceneTypeGuide(*prepare, *mask) : "no scene-type guide";
  road.note(wrong);
  return wrong.empty();
}

// A click in the scene-type guide's hole: the guide goes and the popup opens at "人物".
Step clickInTheHole() {
  return {
      "the scene-type guide's hole",
      []() -> ViewPtr {
        auto mask = guideOf<ZunoGuideMaskView>(prepareScreen());
        return mask ? mask->holeButton() : nullptr;
      },
      [] {
        auto prepare = prepareScreen();
        return prepare && prepare->clearView() && onScreen(prepare->clearView()) &&
               !guideOf<ZunoGuideMaskView>(prepare) &&
               prepare->bottomView()->optionButton(ZunoPrepareBottomView::kClearTag)->isSelected();
      }};
}

// A click on the user-centre guide (anywhere takes it away).
Step clickTheUserCentreGuide(std::function<bool()> done) {
  return {"the user-centre guide",
          []() -> ViewPtr { return guideOf<ZunoPrepareGuideView>(prepareScreen()); },
          std::move(done)};
}

class FirstRuns : public BroadcastWindowTest {
 protected:
  // Walks `steps` in a window, the app run for at most `seconds`; the steps' checks reach the
  // driver through road(). Every failure of the road is the test's. Answers whether the road
  // was walked to its end.
  bool walk(std::vector<Step> steps, const std::string& picture, double seconds) {
    windowtest::RoadDriver driver(std::move(steps), windowtest::skipPoster);
    driver_ = &driver;
    windowtest::runApp(std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/" + picture, seconds,
                       [&driver] { driver.start(); });
    driver_ = nullptr;
    for (const auto& failure : driver.failures())
      ADD_FAILURE() << failure;
    EXPECT_TRUE(driver.finished()) << "steps taken: " << driver.steps();
    return driver.finished();
  }
  // The road being walked (for the steps' checks).
  std::function<windowtest::RoadDriver&()> road() {
    return [this]() -> windowtest::RoadDriver& { return *driver_; };
  }

 private:
  windowtest::RoadDriver* driver_ = nullptr;
};

TEST_F(FirstRuns, ANewAccountFindsTheGuidesOnTheirControlsUprightAndGoesLive) {
  auto& site = this->site();

  // --- the first run on a fresh home
  std::vector<Step> steps = registerAndLogIn();
  auto road = this->road();
  steps.push_back({"the first prepare screen, upright with the user-centre guide", nullptr, [road] {
                     return standsInItsOrientation(road(), true) &&
                            userCentreGuideInPlace(road()) &&
                            keepPicture("window-first-run-user-centre-guide.png");
                   }});
  steps.push_back(clickTheUserCentreGuide([road] {
    return !guideOf<ZunoPrepareGuideView>(prepareScreen()) && sceneTypeGuideInPlace(road()) &&
           keepPicture("window-first-run-scene-type-guide.png");
  }));
  steps.push_back(clickInTheHole());
  steps.push_back({"人物, which closes the popup",
                   []() -> ViewPtr {
                     auto prepare = prepareScreen();
                     return prepare && prepare->clearView() ? prepare->bottomView()->optionButton(
                                                                  ZunoPrepareBottomView::kClearTag)
                                                            : nullptr;
                   },
                   [] {
                     auto prepare = prepareScreen();
                     return prepare && !prepare->clearView();
                   }});
  steps.push_back({"开始直播",
                   []() -> ViewPtr {
                     auto prepare = prepareScreen();
                     return prepare ? prepare->bottomView()->playBtn() : nullptr;
                   },
                   [road] {
                     auto bar = viewNamed(roomView(), "ZunoLiveToolBarView");
                     return bar && onScreen(bar) && session() &&
                            session()->state() == media::LiveState::Start &&
                            windowtest::portraitWindow(road().hand());
                   }});
  steps.push_back({"a few seconds on the air", nullptr,
                   [] { return session() && session()->sentMediaMs() >= 3000; }});
  for (Step& step : windowtest::endTheBroadcast(roomView, [] { return true; }))
    steps.push_back(std::move(step));
  ASSERT_TRUE(walk(std::move(steps), "window-first-run.png", 200));
  // The new account's own stream reached the ingest, and its room is closed again.
  std::string key;
  {
    std::lock_guard lock(site.state().mutex());
    auto* account = site.state().accountByPhone(kPhone);
    ASSERT_TRUE(account) << "the site knows no account of " << kPhone;
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().mid().value_or(""), std::to_string(account->mid));
    const auto& room = site.state().roomOf(*account);
    key = room.streamKey;
    EXPECT_FALSE(room.live) << "the site still shows the room live";
  }
  ASSERT_FALSE(key.empty());
  bool recorded = false;
  for (const auto& recording : ingest().server().recordings())
    recorded |= recording.filename().string().find(key) != std::string::npos;
  EXPECT_TRUE(recorded) << "no recording of the new account's stream at the ingest";

  // --- later runs on the kept session, each on a home whose guides were not seen
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "a later run in portrait" : "a later run in landscape");
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setIsLiveVertical(vertical);
    config.setIsUserCenterGuide(false);
    config.setIsClearGuide(false);
    site.relaunch();
    std::vector<Step> later;
    later.push_back(
        {"the prepare screen of the kept session with both guides", nullptr, [road, vertical] {
           return standsInItsOrientation(road(), vertical) && sceneTypeGuideInPlace(road()) &&
                  userCentreGuideInPlace(road()) &&
                  keepPicture(vertical ? "window-later-portrait-guides.png"
                                       : "window-later-landscape-guides.png");
         }});
    later.push_back(clickInTheHole());
    later.push_back(
        clickTheUserCentreGuide([] { return !guideOf<ZunoPrepareGuideView>(prepareScreen()); }));
    walk(std::move(later), vertical ? "window-later-portrait.png" : "window-later-landscape.png",
         120);
  }
}

}  // namespace
