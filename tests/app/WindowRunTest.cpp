// The app in a real desktop window on a virtual display (Xvfb), driven as a person drives it:
// the mouse clicks "跳过", the fields, "登录" and the captcha dialog's "换一张", "取消" and "确定"
// (xdotool moves the X server's pointer and types; the password field where it was drawn before
// the user name took the focus), and the run ends on the screen after login,
// whose picture it writes. Skipped where no Xvfb or xdotool is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoPosterViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Timer.h"
#include "platform/host/Host.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

// Steps through the front door by mouse, one action per tick once the screen has settled.
class Driver {
 public:
  Driver(ZunoShellTestSite& site, std::string picture)
      : site_(site), picture_(std::move(picture)) {}

  void start() {
    timer_ = base::Timer::scheduled(
        0.25, true, [this](base::Timer&) { tick(); }, base::RunLoopMode::Common);
  }
  bool reachedPrepare() const { return reached_; }
  const std::vector<std::string>& log() const { return log_; }
  int cancelledCaptchas() const { return cancelled_; }
  int refreshedPictures() const { return refreshed_; }
  bool passwordTakenByClick() const { return passwordTakenByClick_; }

 private:
  void click(const std::shared_ptr<ui::View>& view, const std::string& what) {
    log_.push_back("click " + what);
    hand_.click(view);
  }
  void type(const std::string& text) {
    log_.push_back("type");
    hand_.type(text);
  }

  template <class T>
  std::shared_ptr<T> root() const {
    auto window = ZunoWindow::current();
    return window ? std::dynamic_pointer_cast<T>(window->rootViewController()) : nullptr;
  }
  // The text of the picture the site drew last, which the login checks. Not looked up by the
  // cookie the picture's request carried: the first request of a process carries none (the
  // site sets it in its answer), so a test passed only after another had left one behind.
  std::string captchaAnswer() {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().captchaAnswer;
  }

  void tick() {
    if (!hand_.ready())
      return;
    if (++ticksInStep_ < 3)
      return;  // let the last action and its animations settle
    if (auto poster = root<ZunoPosterViewController>()) {
      if (!posterDone_) {
        posterDone_ = true;
        click(poster->jumpBtn(), "跳过");
        ticksInStep_ = 0;
      }
      return;
    }
    auto login = root<ZunoLoginViewController>();
    if (!login)
      return;
    if (std::dynamic_pointer_cast<ZunoPrepareViewController>(login->presentedViewController())) {
      auto prepare =
          std::dynamic_pointer_cast<ZunoPrepareViewController>(login->presentedViewController());
      const bool hasRoom =
          prepare->topView() && prepare->topView()->numberLbl()->text() != "000000";
      if (hasRoom && ticksInStep_ >= 8) {
        reached_ = true;
        timer_->invalidate();
        host::stop();
      }
      return;
    }
    auto captcha = login->captchaView();
    const bool captchaUp = captcha && captcha->isShow();
    if (captchaUp && captcha->isLoading())
      return;
    switch (step_) {
      case 0:
        // Where the password field is drawn before any field has the focus: a person aims at
        // the field seen there.
        passwordDrawn_ = login->passwordTextfield()->convertPointTo(
            login->passwordTextfield()->bounds().center(), nullptr);
        return next([&] { click(login->userNameTextfield(), "user name"); });
      case 1:
        return next([&] { type(sitesim::SiteState::kDemoUser); });
      case 2:
        return next([&] {
          log_.push_back("click where the password field was drawn");
          hand_.clickAt(passwordDrawn_);
        });
      case 3:
        passwordTakenByClick_ = login->passwordTextfield()->isFirstResponder();
        return next([&] { type(sitesim::SiteState::kDemoPassword); });
      case 4:
        if (login->loginButton()->isEnabled())
          next([&] { click(login->loginButton(), "登录"); });
        return;
      case 5:
        if (captchaUp) {
          loadsBefore_ = captcha->loadCount();
          next([&] { click(captcha->refreshCaptchaBtn(), "换一张"); });
        }
        return;
      case 6:
        if (captchaUp) {
          refreshed_ = static_cast<int>(captcha->loadCount() - loadsBefore_);
          next([&] { click(captcha->cancelBtn(), "取消"); });
        }
        return;
      case 7:
        if (!captchaUp) {
          ++cancelled_;
          next([&] { click(login->loginButton(), "登录 again"); });
        }
        return;
      case 8:
        if (captchaUp)
          next([&] { click(captcha->captchaField(), "captcha field"); });
        return;
      case 9:
        return next([&] { type(captchaAnswer()); });
      case 10:
        return next([&] { click(captcha->doneBtn(), "确定"); });
      default:
        return;
    }
  }
  template <class F>
  void next(F action) {
    action();
    ++step_;
    ticksInStep_ = 0;
  }

  ZunoShellTestSite& site_;
  std::string picture_;
  std::shared_ptr<base::Timer> timer_;
  windowtest::WindowHand hand_;
  int step_ = 0;
  int ticksInStep_ = 0;
  bool posterDone_ = false;
  bool reached_ = false;
  int cancelled_ = 0;
  int refreshed_ = 0;
  uint64_t loadsBefore_ = 0;
  gfx::Point passwordDrawn_;
  bool passwordTakenByClick_ = false;
  std::vector<std::string> log_;
};

using WindowRun = windowtest::WindowTest;

TEST_F(WindowRun, LogsInWithTheMouseOnAVirtualDisplayAndWritesThePicture) {
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  const std::string picture = std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-login.png";
  Driver driver(site, picture);
  // A safety net; the walk ends itself in well under half of it.
  windowtest::runApp(picture, 90, [&driver] { driver.start(); });

  std::string steps;
  for (const auto& s : driver.log())
    steps += s + "; ";
  EXPECT_TRUE(driver.reachedPrepare()) << "steps taken: " << steps;
  // The desktop has no keyboard on its screen: the form did not move away from the click.
  EXPECT_TRUE(driver.passwordTakenByClick());
  EXPECT_GE(driver.refreshedPictures(), 1) << "换一张 did not load a new picture";
  EXPECT_EQ(driver.cancelledCaptchas(), 1);
  EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().accessKey());
}

}  // namespace
