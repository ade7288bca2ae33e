/*
 * Tests the poster screen's three-second countdown and how it ends. Each fixture opens a window,
 * sets a plain root, replaces it with the poster, and advances the manual clock until that swap
 * has finished. Tests then advance the clock in whole seconds and read three things: the skip
 * button's title, whether a login screen has become the window's root, and the shared config's
 * ignorePoster flag. Separate tests check which poster picture each screen size gets and compare
 * the drawn poster with a reference picture.
 */
#include <gtest/gtest.h>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoPosterViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Clock.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

class PosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    window_->makeKeyAndVisible();
    poster_ = std::make_shared<ZunoPosterViewController>();
    window_->setRootViewController(poster_);
    // The poster replaces a root that is already there, so the swap is a timed transition. Waiting
    // kRootTransitionDuration plus 0.01 lets it finish before any test reads the window.
    clock_.advance(ZunoWindow::kRootTransitionDuration + 0.01);
  }

  // True only when the window's current root is a login screen.
  bool loginShown() const {
    return std::dynamic_pointer_cast<ZunoLoginViewController>(window_->rootViewController()) !=
           nullptr;
  }

  ZunoShellTestSite site_;
  base::ScopedManualClock clock_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoPosterViewController> poster_;
};

// The title starts at 3s and drops by one each second while the poster stays up. The third second
// ends the countdown: with no stored access key the root becomes the login screen, ignorePoster
// stays false and jumpTimer is cleared.
TEST_F(PosterTest, CountsDownThreeSecondsThenChoosesTheRoot) {
  EXPECT_EQ(poster_->jumpBtn()->currentTitle(), "跳过3s");
  std::vector<std::string> titles;
  for (int i = 0; i < 2; ++i) {
    clock_.advance(1);
    titles.push_back(poster_->jumpBtn()->currentTitle());
    EXPECT_FALSE(loginShown());
  }
  clock_.advance(1);
  EXPECT_EQ(titles, (std::vector<std::string>{"跳过2s", "跳过1s"}));
  EXPECT_TRUE(loginShown());  // no stored key: the login screen, at once
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().ignorePoster());
  EXPECT_FALSE(poster_->jumpTimer());
}

// A tap on the ignore button one second in sets ignorePoster and shows login at once. Advancing
// five more seconds proves that no later tick of the countdown replaces the root a second time.
TEST_F(PosterTest, NeverAgainTurnsThePosterOffAndEndsItOnce) {
  clock_.advance(1);
  poster_->ignoreBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().ignorePoster());
  EXPECT_TRUE(loginShown());
  auto login = window_->rootViewController();
  clock_.advance(5);
  EXPECT_EQ(window_->rootViewController(), login);  // no later tick chooses again
}

// The one-second advance runs while the main run loop is in Tracking mode. The title still drops
// from 3s to 2s, so the countdown timer fires in that mode too.
TEST_F(PosterTest, TheCountdownGoesOnWhileATouchIsTracked) {
  base::RunLoop::main().setMode(base::RunLoopMode::Tracking);
  clock_.advance(1);
  base::RunLoop::main().setMode(base::RunLoopMode::Default);
  EXPECT_EQ(poster_->jumpBtn()->currentTitle(), "跳过2s");
}

TEST_F(PosterTest, ATapOnThePosterOpensTheStoreAndKeepsCounting) {
  std::vector<std::string> opened;
  ui::Application::shared().setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // The test's opener records each URL and reports success. One tap opens kStoreLink exactly once,
  // and the countdown goes on regardless.
  poster_->jumpToPoster();
  EXPECT_EQ(opened, std::vector<std::string>{ZunoPosterViewController::kStoreLink});
  clock_.advance(1);
  EXPECT_EQ(poster_->jumpBtn()->currentTitle(), "跳过2s");
  // Clearing the opener keeps later tests from writing into this test's vector.
  ui::Application::shared().setURLOpener(nullptr);
}

TEST(PosterImageTest, FiveSixtyEightPointPhonesGetTheirOwnPoster) {
  struct Row {
    gfx::Size size;
    ui::UserInterfaceIdiom idiom;
    std::string name;
  };
  // Only a 320 x 568 phone gets poster_ip5. A 320 x 480 phone, larger phones and a pad of the same
  // 320 x 568 size all get poster_ip6.
  for (const Row& row : std::vector<Row>{{{320, 568}, ui::UserInterfaceIdiom::Phone, "poster_ip5"},
                                         {{320, 480}, ui::UserInterfaceIdiom::Phone, "poster_ip6"},
                                         {{375, 667}, ui::UserInterfaceIdiom::Phone, "poster_ip6"},
                                         {{414, 736}, ui::UserInterfaceIdiom::Phone, "poster_ip6"},
                                         {{320, 568}, ui::UserInterfaceIdiom::Pad, "poster_ip6"}}) {
    ui::Screen::main().configure(row.size, 2, row.idiom);
    EXPECT_EQ(ZunoPosterViewController::posterImageName(), row.name);
  }
  // Restores the main screen so later tests see its usual size and idiom.
  ui::Screen::main().reset();
}

TEST_F(PosterTest, PosterMatchesItsReferencePicture) {
  EXPECT_TRUE(matchesReference(*window_, "tests/app/reference/poster.png"));
}

}  // namespace
