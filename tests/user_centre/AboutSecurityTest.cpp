/*
 * Tests the about page, the licence notices, the feedback screen, the account security web page
 * and the user centre's routes against UserInfoTestSite. The fixture swaps the application's URL
 * opener for one that records each URL and reports success, and TearDown clears it again. The two
 * rating-failure tests set that opener to null and install a command link opener that runs a shell
 * script, so the desktop opener's failure path is used. Tests that install a log sink, a log file
 * or a link opener undo them before their final expectations, so a failed expectation leaves none
 * of these installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/NavigationProgressBar.h"
#include "platform/ui/Pasteboard.h"
#include "request/ZunoApiV2Helper.h"
#include "support/TestSupport.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "uikit/ZunoAlertView.h"
#include "user_centre/ZunoAboutUsViewController.h"
#include "user_centre/ZunoFeedBackViewController.h"
#include "user_centre/ZunoLicenceViewController.h"
#include "user_centre/ZunoUserAccountSecurityViewController.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"

namespace {

// Looks only at the window's direct subviews and returns the first ZunoAlertView found, or null
// when there is none.
std::shared_ptr<ZunoAlertView> shownAlert(ui::Window& window) {
  for (const auto& view : window.subviews())
    if (auto alert = std::dynamic_pointer_cast<ZunoAlertView>(view))
      return alert;
  return nullptr;
}

class AboutSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The site member has already tried to start by the time SetUp runs; a failed start stops each
    // test here with the site's error.
    ASSERT_TRUE(site_.started()) << site_.error();
    // Every URL handed to the application is appended to opened_ and reported as opened, so no
    // real browser starts.
    ui::Application::shared().setURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  // Clears the recording opener so that it cannot outlive the fixture.
  void TearDown() override { ui::Application::shared().setURLOpener(nullptr); }

  // Opens the about page over a first screen and presses "给我们评分".
  void pressRating() {
    // A plain first screen goes under the about page, so the about page is pushed onto a stack
    // rather than being its root.
    site_.show(std::make_shared<ui::ViewController>());
    auto about = std::make_shared<ZunoAboutUsViewController>();
    site_.nav->pushViewController(about, false);
    // Lays the window out so the about table has its rows before one is selected.
    site_.window->layoutIfNeeded();
    // Section 1, row 0 is the rating row, as the route test below also shows.
    about->didSelectRow(*about->tableView(), {1, 0});
  }

  UserInfoTestSite site_;
  std::vector<std::string> opened_;
};

// Every library the app links (as the build found them when it was configured) has a credit
// on the notices page, the page credits no library the app does not link, and it shows each
// credit.
TEST(LicencePage, EveryLibraryTheAppLinksIsCreditedAndNoOther) {
  // The file names one linked library per line; blank lines are skipped.
  std::ifstream in(CASTNOVA_LINKED_LIBRARIES);
  ASSERT_TRUE(in) << CASTNOVA_LINKED_LIBRARIES;
  std::vector<std::string> linked;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty())
      linked.push_back(line);
  }
  // A floor of 20 catches a list cut short, which would let the crediting check pass with little
  // to check.
  EXPECT_GE(linked.size(), 20u) << "the build's list looks cut short";
  const auto& credits = ZunoLicenceViewController::credits();
  const std::string page = ZunoLicenceViewController::noticesText();
  for (const auto& library : linked) {
    // A library counts as credited when any credit lists it; one credit may cover several
    // libraries.
    auto credit = std::find_if(credits.begin(), credits.end(), [&](const auto& c) {
      return std::find(c.libraries.begin(), c.libraries.end(), library) != c.libraries.end();
    });
    EXPECT_NE(credit, credits.end()) << library << " is linked but not credited";
  }
  for (const auto& credit : credits) {
    // Each credit has to stand on a line of its own: name, a space, an em dash, a space and the
    // licence, with a newline on both sides.
    EXPECT_NE(page.find("\n" + credit.name + " — " + credit.licence + "\n"), std::string::npos)
        << credit.name;
    // The other direction: a credit that names a library missing from the build's list fails.
    for (const auto& library : credit.libraries)
      EXPECT_NE(std::find(linked.begin(), linked.end(), library), linked.end())
          << credit.name << " credits " << library << ", which the app does not link";
  }
}

TEST_F(AboutSecurityTest, TheAboutRowsLeadToNoticesRatingAndFeedbackAndMatchItsPicture) {
  site_.show(std::make_shared<ui::ViewController>());
  auto about = std::make_shared<ZunoAboutUsViewController>();
  site_.nav->pushViewController(about, false);
  site_.window->layoutIfNeeded();
  auto table = about->tableView();
  // Section 0 holds the notices row; section 1 holds rating (row 0) and feedback (row 1), as the
  // selections below use them.
  EXPECT_EQ(table->numberOfRows(0), 1);
  EXPECT_EQ(table->numberOfRows(1), 2);
  EXPECT_TRUE(settlesToReference(*site_.window, "tests/user_centre/reference/about.png"));

  about->didSelectRow(*table, {1, 0});
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], ZunoAboutUsViewController::storeURL());
  EXPECT_NE(opened_[0].find("/app/id"), std::string::npos);
  // The recording opener would accept any URL, yet this address still ends in the failure HUD
  // text.
  about->openHTML("zunostore://app/id1");  // nothing opens that
  EXPECT_EQ(UserInfoTestSite::hudText(), "无法打开链接");

  about->didSelectRow(*table, {0, 0});
  auto licence =
      std::dynamic_pointer_cast<ZunoLicenceViewController>(site_.nav->topViewController());
  ASSERT_TRUE(licence);
  licence->loadViewIfNeeded();
  EXPECT_EQ(licence->title(), "开源代码许可");
  EXPECT_NE(licence->textView()->text().find("libcurl"), std::string::npos);
  EXPECT_TRUE(licence->navigationItem().leftBarButtonItem());  // the app's back button
  // Popped without animation so that the about page is on top again before the next row is
  // selected.
  site_.nav->popViewController(false);

  about->didSelectRow(*table, {1, 1});
  auto feedback =
      std::dynamic_pointer_cast<ZunoFeedBackViewController>(site_.nav->topViewController());
  ASSERT_TRUE(feedback);
  feedback->loadViewIfNeeded();
  auto line = feedback->groupLabel()->attributedText();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->string(),
            std::string("建议反馈QQ群:  ") + ZunoFeedBackViewController::groupNumber());
  // Copies the group number to the general pasteboard and shows a confirmation alert.
  feedback->shareCopyLink();
  EXPECT_EQ(ui::Pasteboard::general().string(), ZunoFeedBackViewController::groupNumber());
  EXPECT_EQ(ZunoFeedBackViewController::groupNumber().size(), 9u);
  // The confirmation is a ZunoAlertView added to the window itself, which shownAlert finds.
  auto alert = shownAlert(*site_.window);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(),
            "群号" + ZunoFeedBackViewController::groupNumber() + "已复制到剪贴板");
}

TEST_F(AboutSecurityTest, RatingOnAMachineThatCannotOpenThePageSaysWhy) {
  // The desktop's link opener fails as xdg-open does where no program takes web links.
  ui::Application::shared().setURLOpener(nullptr);
  // sh takes the word after the script as $0, so the script runs under the name xdg-open, prints a
  // no-method message to stderr and exits with status 3.
  ui::Application::shared().setLinkOpener(std::make_shared<ui::CommandLinkOpener>(
      std::vector<std::string>{"sh", "-c",
                               "echo \"xdg-open: no method available for opening '$1'\" >&2; "
                               "exit 3",
                               "xdg-open"}));
  std::vector<std::string> terminal;
  // Collects what the log would print to the terminal, so the test can show that nothing reaches
  // it.
  base::Log::setSink([&](const std::string& line) { terminal.push_back(line); });
  testsupport::TempDir folder;
  // setFile answers with an error text, which is empty when the log file opened.
  ASSERT_EQ(base::Log::setFile(folder.path() / "app.log"), "");
  pressRating();
  const bool shown = ZunoShellTestSite::waitFor(
      [] { return UserInfoTestSite::hudText() == "无法打开链接：系统中没有可以打开链接的程序"; });
  // Undone before the expectations so that a failure here leaves no sink, file or opener for later
  // tests.
  base::Log::setSink(nullptr);
  base::Log::setFile({});
  ui::Application::shared().setLinkOpener(nullptr);
  EXPECT_TRUE(shown) << UserInfoTestSite::hudText();
  // The anchor was told on the screen; the program's words are in the app's log only.
  EXPECT_EQ(terminal, std::vector<std::string>{});
  std::vector<std::string> logged;
  std::ifstream file(folder.path() / "app.log");
  for (std::string line; std::getline(file, line);)
    logged.push_back(line.size() > 20 ? line.substr(20) : line);
  // The opener's failure yields exactly one log line.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("browser: could not open ")) << logged[0];
  // The exit status of the script, 3, is carried into the log line.
  EXPECT_NE(logged[0].find("status 3"), std::string::npos) << logged[0];
}

// The desktop's opener may take longer than the wait for a browser to find that it has none (it
// asks the session's services first): the link then counts as opened, and when the opener does
// give up, the screen still says so.
TEST_F(AboutSecurityTest, RatingThatTheSystemGivesUpOnLateStillSaysWhy) {
  // Time on this clock moves only with advance(), so the five seconds below pass at once.
  base::ScopedManualClock clock;
  testsupport::TempDir folder;
  const auto givenUp = folder.path() / "given-up";
  ui::Application::shared().setURLOpener(nullptr);
  ui::Application::shared().setLinkOpener(
      std::make_shared<ui::CommandLinkOpener>(std::vector<std::string>{
          "sh", "-c",
          // It ends with the test's folder, whatever happens to the test.
          "until [ -e '" + givenUp.string() + "' ] || [ ! -d '" + folder.str() +
              "' ]; do sleep 0.01; done; "
              "echo 'gio: Operation not supported' >&2; exit 4",
          "xdg-open"}));
  ASSERT_EQ(base::Log::setFile(folder.path() / "app.log"), "");
  pressRating();
  // Five seconds on, the opener still looking counts as a browser that stays.
  clock.advance(5);
  // Runs whatever the five seconds made due; the HUD stays empty because the opener has not failed
  // yet.
  base::RunLoop::main().runPending();
  EXPECT_EQ(UserInfoTestSite::hudText(), "");
  // Creating the file lets the script stop waiting and fail.
  std::ofstream(givenUp).put('\n');
  const bool shown = ZunoShellTestSite::waitFor(
      [] { return UserInfoTestSite::hudText() == "无法打开链接：打开链接的程序出错了"; });
  base::Log::setFile({});
  ui::Application::shared().setLinkOpener(nullptr);
  EXPECT_TRUE(shown) << UserInfoTestSite::hudText();
}

TEST_F(AboutSecurityTest, TheSecurityAddressIsSignedAndTagged) {
  auto check = [](const std::string& url, bool withKey) {
    std::string base = ZunoServiceHosts::url(ZunoSite::Live, "Assistant/getRoomUrl") + "?";
    // A prefix test: rfind from position 0 can match only at the start.
    ASSERT_EQ(url.rfind(base, 0), 0u) << url;
    auto params = ZunoApiV2Helper::authenticationParams();
    EXPECT_NE(url.find("tag=passport"), std::string::npos);
    // access_key is present exactly when the configuration had a key.
    EXPECT_EQ(url.find("access_key=") != std::string::npos, withKey);
    // The sign covers every other parameter, the tag included.
    std::string query = url.substr(base.size());
    auto signAt = query.find("sign=");
    ASSERT_NE(signAt, std::string::npos);
    // Only shows that at least 32 characters follow "sign="; near the end of the query substr
    // would give fewer.
    EXPECT_EQ(query.substr(signAt + 5, 32).size(), 32u);
    // Keys in sorted order.
    std::vector<std::string> keys;
    // Each key runs from the start of a pair to the next '='; for "a=1&b=2" the keys are a and b.
    for (size_t at = 0; at < query.size();) {
      auto end = query.find('&', at);
      keys.push_back(query.substr(at, query.find('=', at) - at));
      at = end == std::string::npos ? query.size() : end + 1;
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  };
  check(ZunoUserAccountSecurityViewController::openHtmlURL(), true);
  // With the key cleared, the same address must be built without access_key.
  ZunoLiveConfig::sharedConfig().setAccessKey(std::nullopt);
  check(ZunoUserAccountSecurityViewController::openHtmlURL(), false);
}

TEST_F(AboutSecurityTest, ThePageShowsProgressUntilItFinishesAndTakesItsTitle) {
  site_.show(std::make_shared<ui::ViewController>());
  auto page = std::make_shared<ZunoUserAccountSecurityViewController>();
  site_.nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  // The fixed title shows until the loaded page supplies its own.
  EXPECT_EQ(page->title(), "安全中心");
  // The progress bar is on the navigation controller while the page loads.
  EXPECT_TRUE(ui::NavigationProgressBar::existingBarFor(*site_.nav));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return page->title() == "账号安全中心"; }));
  EXPECT_NE(page->webView()->text().find("demo_anchor"), std::string::npos);
  // Once the page has finished, the bar has to leave within 2.
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return !ui::NavigationProgressBar::existingBarFor(*site_.nav); }, 2));
}

TEST_F(AboutSecurityTest, AFailureBeforeAnyReplyAndLeavingBothRemoveTheProgressLine) {
  site_.show(std::make_shared<ui::ViewController>());
  ZunoServiceHosts::setSiteOriginForTesting("http://127.0.0.1:1");  // nothing listens there
  auto page = std::make_shared<ZunoUserAccountSecurityViewController>();
  site_.nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  // The connection fails before any reply arrives; the web view's last error then stops being
  // empty.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !page->webView()->lastError().empty(); }));
  EXPECT_FALSE(ui::NavigationProgressBar::existingBarFor(*site_.nav));
  // The page that failed stays on top rather than leaving by itself.
  EXPECT_EQ(site_.nav->topViewController(), page);
  site_.nav->popViewController(false);

  // Going back while a page still loads takes the line away with it.
  auto again = std::make_shared<ZunoUserAccountSecurityViewController>();
  site_.nav->pushViewController(again, false);
  again->loadViewIfNeeded();
  // A fresh page is still loading here, so its bar is up when the pop happens.
  ASSERT_TRUE(ui::NavigationProgressBar::existingBarFor(*site_.nav));
  site_.nav->popViewController(false);
  EXPECT_FALSE(ui::NavigationProgressBar::existingBarFor(*site_.nav));
}

TEST_F(AboutSecurityTest, TheUserCentreOpensEverySubScreenWithTheAppsBackButton) {
  auto centre = ZunoUserCenterViewController::make(nullptr);
  site_.show(centre);
  // The cover state comes from the site, so the routes wait until it is there.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return centre->coverStateModel() != nullptr; }));
  struct Route {
    ui::IndexPath row;
    std::string screen;
    bool barHidden;
  };
  // Each route gives the row, the class of the screen it opens and whether that screen keeps the
  // navigation bar hidden.
  for (const Route& r : {Route{{1, 0}, "ZunoUserIncomeDetailViewController", true},
                         Route{{1, 2}, "ZunoUserAccountSecurityViewController", false},
                         Route{{2, 0}, "ZunoAboutUsViewController", false}}) {
    centre->userCenterCellClicked(r.row);
    auto top = site_.nav->topViewController();
    ASSERT_EQ(top->className(), r.screen);
    EXPECT_TRUE(top->navigationItem().leftBarButtonItem()) << r.screen;
    EXPECT_EQ(site_.nav->isNavigationBarHidden(), r.barHidden) << r.screen;
    // Lets the push and any appearance work finish before the pop.
    settle(0.5);
    site_.nav->popViewController(false);
    // Back on the user centre, the bar is hidden again whatever the sub-screen did with it.
    EXPECT_TRUE(site_.nav->isNavigationBarHidden()) << r.screen;
  }
  // The cover: its own back button tells the user centre, which asks for the cover again.
  centre->uploadUserCover();
  auto covers =
      std::dynamic_pointer_cast<ZunoUserCoverSettingViewController>(site_.nav->topViewController());
  ASSERT_TRUE(covers);
  auto before = centre->coverStateModel();
  // Presses the cover screen's own back control; the user centre then fetches its cover state
  // again.
  covers->backView();
  // A new model object, not the same one, shows that the fetch really ran again.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return centre->coverStateModel() != before; }));
}

}  // namespace
