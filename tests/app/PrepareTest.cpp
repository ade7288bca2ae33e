/*
 * Tests the prepare screen while a simulated site is running. SetUp requires the site to have
 * started, opens a demo session, and stores its key, mid and username in the shared config, so
 * every test begins signed in. One test places the prepare screen as the window's root.
 * presentOverLogin instead presents it from a login screen, as after a real login. The tests cover
 * the room number the session brings, the first-run orientation and guides, and logging out from
 * each placement.
 */
#include <gtest/gtest.h>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/PrepareGuideChecks.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

class PrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test here; error() explains why the site did not start.
    ASSERT_TRUE(site_.started()) << site_.error();
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setAccessKey(site_.openDemoSession());
    config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
    config.setUsername(std::string(sitesim::SiteState::kDemoUser));
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  }

  // A prepare screen presented by the login screen, as after a login, on the manual clock.
  std::shared_ptr<ZunoPrepareViewController> presentOverLogin() {
    login_ = std::make_shared<ZunoLoginViewController>();
    window_->setRootViewController(login_);
    window_->makeKeyAndVisible();
    // The manual clock is made before the prepare screen exists, so that screen's timers follow
    // clock_->advance. Tests that do not call presentOverLogin leave clock_ null.
    clock_ = std::make_unique<base::ScopedManualClock>();
    auto prepare = std::make_shared<ZunoPrepareViewController>();
    login_->presentViewController(prepare, false);
    return prepare;
  }

  // A logout must clear the access key, the username, the room id and the room info.
  void expectLoggedOut() {
    auto& config = ZunoLiveConfig::sharedConfig();
    EXPECT_FALSE(config.accessKey());
    EXPECT_FALSE(config.username());
    EXPECT_FALSE(config.liveRoomId());
    EXPECT_FALSE(config.roomInfo());
  }

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoLoginViewController> login_;
  std::unique_ptr<base::ScopedManualClock> clock_;
};

TEST_F(PrepareTest, ShowsTheRoomNumberOfTheSession) {
  auto prepare = std::make_shared<ZunoPrepareViewController>();
  window_->setRootViewController(prepare);
  window_->makeKeyAndVisible();
  const std::string expected = std::to_string(sitesim::SiteState::kDemoRoomId);
  // waitFor polls until the label shows the demo room id; on failure the message prints the
  // label's last text.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return prepare->topView()->numberLbl()->text() == expected;
  })) << prepare->topView()->numberLbl()->text();
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().liveRoomId(),
            std::to_string(sitesim::SiteState::kDemoRoomId));
}

// The first prepare screen after installation, presented by the login screen: the setting
// still reads landscape until the first-run default makes it portrait, and the interface takes
// the screen's orientation before the screen's view is made. The screen stands upright, its
// option says portrait, and both guides cover the screen and sit on their controls.
TEST_F(PrepareTest, TheFirstPrepareScreenAfterInstallationStandsUprightWithItsGuidesInPlace) {
  auto& config = ZunoLiveConfig::sharedConfig();
  // Precondition: the stored setting still reads landscape before the screen appears.
  ASSERT_FALSE(config.isLiveVertical());
  auto prepare = presentOverLogin();
  window_->layoutIfNeeded();

  EXPECT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::Portrait);
  EXPECT_TRUE(config.isLiveVertical());
  // An unselected orientation option means portrait.
  EXPECT_FALSE(
      prepare->bottomView()->optionButton(ZunoPrepareBottomView::kOrientationTag)->isSelected());
  auto guide = guidecheck::guideOver<ZunoPrepareGuideView>(*prepare);
  ASSERT_TRUE(guide);
  EXPECT_EQ(guidecheck::userCentreGuide(*guide), "");
  // Tapping the user-centre guide brings up the scene-type mask. That mask is a new view, so
  // layout runs again before its hole is measured.
  guide->tapView();
  auto mask = guidecheck::guideOver<ZunoGuideMaskView>(*prepare);
  ASSERT_TRUE(mask);
  window_->layoutIfNeeded();
  EXPECT_EQ(guidecheck::sceneTypeGuide(*prepare, *mask), "");
  clock_->advance(1);
}

TEST_F(PrepareTest, LogOutAsRootPutsANewLoginScreenInItsPlace) {
  window_->setRootViewController(std::make_shared<ZunoPrepareViewController>());
  window_->makeKeyAndVisible();
  auto prepare =
      std::dynamic_pointer_cast<ZunoPrepareViewController>(window_->rootViewController());
  base::ScopedManualClock clock;
  // Logout disables the screen and shows the HUD text. The root is unchanged at 0.9 s and has
  // become a login screen by 1.1 s.
  prepare->userSelectedLogout();
  EXPECT_FALSE(prepare->view()->isUserInteractionEnabled());
  EXPECT_EQ(ProgressHUD::shared()->label()->text(), "正在退出登录...");
  clock.advance(0.9);
  EXPECT_EQ(window_->rootViewController(), prepare);
  clock.advance(0.2);
  EXPECT_TRUE(std::dynamic_pointer_cast<ZunoLoginViewController>(window_->rootViewController()));
  expectLoggedOut();
  clock.advance(1);
}

// When the prepare screen was presented from a login screen, logout returns to that same login_
// with nothing left presented, rather than installing a new login screen.
TEST_F(PrepareTest, LogOutOverTheLoginScreenGoesBackToIt) {
  auto prepare = presentOverLogin();
  prepare->userSelectedLogout();
  clock_->advance(1.1);
  EXPECT_EQ(window_->rootViewController(), login_);
  EXPECT_FALSE(login_->presentedViewController());
  expectLoggedOut();
}

}  // namespace
