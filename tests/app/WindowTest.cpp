/*
 * Tests the launch path of ZunoWindow: the splash wait that decides when the install callback of
 * the background data block runs, how the root controller is swapped, and which root is chosen at
 * launch against the simulated passport site. SplashWaitTest drives time with a manual clock and
 * counts installs. RootChoiceTest starts from a plain root on the main screen, sets the shared
 * config's stored key, calls switchRootViewController and waits until the login or the prepare
 * screen is root. The config and service hosts are shared, so a test that moves the site origin
 * points it back.
 */
#include <gtest/gtest.h>

#include "site-sim/SiteStateFile.h"

#include <atomic>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Clock.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

class SplashWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { window_ = std::make_shared<ZunoWindow>(gfx::Rect{0, 0, 375, 667}); }

  // Starts the wait and lets the background block hand back its result.
  void start(double limit, bool withOperation) {
    // The block records the condition it is handed; returning an operation makes the window also
    // wait for that condition to be signalled, as the later tests show.
    window_->executeDataBgBlock(
        [this, withOperation](std::shared_ptr<ZunoWindowCondition> condition) {
          condition_ = condition;
          dataRan_ = true;
          return withOperation ? ZunoWindowOperation(std::make_shared<int>(1)) : nullptr;
        },
        [this] { ++installs_; }, limit);
    // Runs the main loop for up to 5 seconds until the wait is armed, so dataRan_ and condition_
    // are set before any test moves the clock.
    ASSERT_TRUE(base::RunLoop::main().runUntil([this] { return window_->isWaitArmed(); }, 5));
    EXPECT_TRUE(dataRan_);
  }

  // Moves the clock: what falls due runs then, background timers included and waited for, and
  // so do the main-queue tasks they post.
  void advance(double seconds) {
    clock_.advance(seconds);
    base::RunLoop::main().runPending();
  }

  base::ScopedManualClock clock_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<ZunoWindowCondition> condition_;
  // Atomic because the background block writes it while the main thread reads it.
  std::atomic<bool> dataRan_{false};
  int installs_ = 0;
};

// A limit of 1.5 gives a splash of 1 and a longest wait of 10: nothing at 0.9, one install at 1.1,
// and none added by 10 more seconds.
TEST_F(SplashWaitTest, DefaultSplashWaitsItsWholeSecondOnly) {
  start(1.5, false);
  EXPECT_EQ(window_->splashTime(), 1);
  EXPECT_EQ(window_->maxmunTime(), 10);
  advance(0.9);
  EXPECT_EQ(installs_, 0);
  advance(0.2);
  EXPECT_EQ(installs_, 1);
  advance(10);
  EXPECT_EQ(installs_, 1);
}

TEST_F(SplashWaitTest, LimitsAndLongestWaits) {
  struct Row {
    double limit;
    int64_t splash, longest;
  };
  // Rows show the splash as the limit cut to whole seconds (12.7 gives 12) and a longest wait of
  // 10, or 13 once the splash is 12.
  for (const Row& row : std::vector<Row>{{8, 8, 10}, {0, 0, 10}, {12.7, 12, 13}}) {
    auto window = std::make_shared<ZunoWindow>(gfx::Rect{0, 0, 10, 10});
    // A null data block and an empty install: only the two times are read, and no clock is moved.
    window->executeDataBgBlock(
        nullptr, [] {}, row.limit);
    EXPECT_EQ(window->splashTime(), row.splash) << row.limit;
    EXPECT_EQ(window->maxmunTime(), row.longest) << row.limit;
  }
}

TEST_F(SplashWaitTest, EightSecondSplashInstallsAfterEightSeconds) {
  start(8, false);
  advance(7.9);
  EXPECT_EQ(installs_, 0);
  advance(0.2);
  EXPECT_EQ(installs_, 1);
}

// An operation that never signals holds the install to the longest wait: none at 9.9 s, one at
// 10.1 s.
TEST_F(SplashWaitTest, AnOperationThatNeverSignalsIsWaitedForTheLongestWait) {
  start(1.5, true);
  advance(9.9);
  EXPECT_EQ(installs_, 0);
  advance(0.2);
  EXPECT_EQ(installs_, 1);
}

TEST_F(SplashWaitTest, ASignalEndsTheWaitButNotBeforeTheSplashTime) {
  start(3, true);
  // The signal comes at once, yet the install still waits for the 3 second splash.
  condition_->signal();
  advance(2.9);
  EXPECT_EQ(installs_, 0);
  advance(0.2);
  EXPECT_EQ(installs_, 1);
}

TEST_F(SplashWaitTest, ATapInstallsAtOnceAndTheTimedInstallDoesNothing) {
  start(1.5, false);
  // A direct install runs at once and the timed one that falls due later adds none.
  window_->installView();
  EXPECT_EQ(installs_, 1);
  EXPECT_TRUE(window_->viewInstalled());
  advance(2);
  EXPECT_EQ(installs_, 1);
}

TEST(RootSetterTest, FirstRootIsSetAtOnceLaterOnesCrossDissolve) {
  base::ScopedManualClock clock;
  auto window = std::make_shared<ZunoWindow>(gfx::Rect{0, 0, 375, 667});
  auto first = std::make_shared<ui::ViewController>();
  ui::Application::shared().setStatusBarHidden(true);
  window->setRootViewController(first);
  EXPECT_EQ(window->rootViewController(), first);
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());  // untouched
  auto second = std::make_shared<ui::ViewController>();
  window->setRootViewController(second);
  EXPECT_EQ(window->rootViewController(), second);
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());  // faded back in
  // Lets the cross-dissolve run out before the shared application is reset, so its state does not
  // reach later tests.
  clock.advance(ZunoWindow::kRootTransitionDuration + 0.01);
  ui::Application::shared().reset();
}

// The root choice at launch against the simulated passport site.
class RootChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    window_->setRootViewController(std::make_shared<ui::ViewController>());  // the splash
    window_->makeKeyAndVisible();
  }

  template <class T>
  bool rootIs() const {
    return std::dynamic_pointer_cast<T>(window_->rootViewController()) != nullptr;
  }

  // Either screen ends the wait (10 seconds by default), so callers still assert which one became
  // root.
  bool waitForChoice() {
    return ZunoShellTestSite::waitFor([this] {
      return rootIs<ZunoLoginViewController>() || rootIs<ZunoPrepareViewController>();
    });
  }

  // Requests to the oauth path are the key checks the launch makes.
  size_t oauthRequests() { return site_.http().requestsTo("/passport/api/oauth").size(); }

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
};

TEST_F(RootChoiceTest, NoStoredKeyShowsTheLoginScreenAtOnceWithoutARequest) {
  window_->switchRootViewController();
  EXPECT_TRUE(rootIs<ZunoLoginViewController>());
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().isAutoLogin());
  // A predicate that is never true simply runs the loop for 0.2 s, long enough for a stray request
  // to show.
  base::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_EQ(site_.http().requestCount(), 0u);
}

TEST_F(RootChoiceTest, AcceptedKeyLeadsToTheScreenAfterLogin) {
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setAccessKey(site_.openDemoSession());
  config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
  window_->switchRootViewController();
  EXPECT_FALSE(rootIs<ZunoLoginViewController>());  // the splash stays until the answer
  ASSERT_TRUE(waitForChoice());
  EXPECT_TRUE(rootIs<ZunoPrepareViewController>());
  EXPECT_TRUE(config.isAutoLogin());
  EXPECT_EQ(oauthRequests(), 1u);
}

// The session is opened on a separate SiteState, saved to a temporary folder and loaded into the
// running site's state, so the key is accepted only if the load carried it over.
TEST_F(RootChoiceTest, ASessionKeptInTheSimulatorsStateFileOutlivesItsRestart) {
  testsupport::TempDir folder;
  std::string key;
  {
    // The simulator that ran before: the anchor logged in there, then it stopped.
    auto before = std::make_shared<sitesim::SiteState>();
    {
      // openSession runs under the state's mutex, as openDemoSession does.
      std::lock_guard lock(before->mutex());
      key =
          before->openSession(sitesim::SiteState::kDemoMid, static_cast<int64_t>(::time(nullptr)));
    }
    sitesim::SiteStateFile file(before, folder.path());
    ASSERT_TRUE(file.save());
  }
  // This one is the restarted simulator: it reads what the first one kept.
  sitesim::SiteStateFile file(site_.statePtr(), folder.path());
  ASSERT_TRUE(file.load());
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setAccessKey(key);
  config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
  window_->switchRootViewController();
  ASSERT_TRUE(waitForChoice());
  EXPECT_TRUE(rootIs<ZunoPrepareViewController>());
}

// In every row the login screen is shown, the key emptied and auto login cleared; the oauth count
// rises by one except with the server down, where nothing reaches the site. An empty key still
// costs one request, unlike no key at all.
TEST_F(RootChoiceTest, RefusedOrUnreachableKeyIsEmptiedAndTheLoginScreenShown) {
  struct Row {
    std::string name;
    std::optional<std::string> key;
    bool serverDown;
  };
  for (const Row& row : std::vector<Row>{{"refused", "not-a-session", false},
                                         {"empty key checked again", std::string(), false},
                                         {"server down", "not-a-session", true}}) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh plain root so the previous row's login screen cannot satisfy
    // waitForChoice.
    window_->setRootViewControllerDirectly(std::make_shared<ui::ViewController>());
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setAccessKey(row.key);
    config.setIsAutoLogin(true);
    if (row.serverDown)
      ZunoServiceHosts::setSiteOriginForTesting("http://127.0.0.1:1");
    size_t before = oauthRequests();
    window_->switchRootViewController();
    ASSERT_TRUE(waitForChoice());
    EXPECT_TRUE(rootIs<ZunoLoginViewController>());
    EXPECT_EQ(config.accessKey(), std::string());
    EXPECT_FALSE(config.isAutoLogin());
    EXPECT_EQ(oauthRequests(), before + (row.serverDown ? 0 : 1));
    // Points the client back at the running site for the next row and test.
    ZunoServiceHosts::setSiteOriginForTesting(site_.http().origin());
  }
}

TEST_F(RootChoiceTest, AServerErrorStatusKeepsTheSession) {
  // A 500 status is not taken as a refusal: the prepare screen is shown and the key kept.
  site_.http().script("GET", "/passport/api/oauth", sitesim::Reply::withStatus(500));
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setAccessKey("whatever");
  window_->switchRootViewController();
  ASSERT_TRUE(waitForChoice());
  EXPECT_TRUE(rootIs<ZunoPrepareViewController>());
  EXPECT_TRUE(config.isAutoLogin());
  EXPECT_EQ(config.accessKey(), "whatever");
}

TEST_F(RootChoiceTest, AKeyExpiringWithinSevenDaysIsRenewed) {
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setAccessKey(site_.openDemoSession());
  // Three days past the clock's wall time (3 × 86400 = 259200 s), inside the seven-day renewal
  // window, so one renewToken request is made and expires is replaced by a later time.
  int64_t soon = static_cast<int64_t>(base::Clock::current().wallTime()) + 3 * 86400;
  config.setExpires(std::to_string(soon));
  window_->switchRootViewController();
  ASSERT_TRUE(waitForChoice());
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return site_.http().requestsTo("/passport/api/login/renewToken").size() == 1; }));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return config.expires() != std::to_string(soon); }));
  EXPECT_GT(std::stoll(*config.expires()), soon);
}

}  // namespace
