#include <gtest/gtest.h>

#include "site-sim/JsonEnvelope.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoToastView.h"
#include "user_centre/ZunoUserIncomeDetailViewCell.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserIncomeListViewCell.h"
#include "user_centre/ZunoUserIncomeListViewController.h"

namespace {

sitesim::SiteState::Room& demoRoom(UserInfoTestSite& site) {
  return *site.state().roomById(sitesim::SiteState::kDemoRoomId);
}

TEST(IncomeRulesTest, DescriptionsBreakOnlyAtTheTwoBreakTags) {
  EXPECT_EQ(ZunoUserIncomeListViewCell::displayText("收到<br />新星灯<br/>x1"), "收到\n新星灯\nx1");
  EXPECT_EQ(ZunoUserIncomeListViewCell::displayText("a<br>b<p/>c"), "a<br>b<p/>c");
  EXPECT_EQ(ZunoUserIncomeListViewCell::displayText(""), "");
}

TEST(IncomeRulesTest, HeightsScaleOnlyOnTallerScreensAndTheFadeDivisorIsGuarded) {
  EXPECT_EQ(ZunoUserIncomeDetailTableView::scaledHeight(245), 245);  // 375 x 667
  ui::Screen::main().configure({414, 736}, 3, ui::UserInterfaceIdiom::Phone);
  EXPECT_NEAR(ZunoUserIncomeDetailTableView::scaledHeight(195), 195 * 736.0 / 667, 1e-9);
  ui::Screen::main().configure({320, 480}, 2, ui::UserInterfaceIdiom::Phone);
  EXPECT_EQ(ZunoUserIncomeDetailTableView::scaledHeight(195), 195);
  EXPECT_NEAR(ZunoUserIncomeDetailTableView::scrollFraction(68), 68 / (320 / 1.6 - 64), 1e-9);
  ui::Screen::main().configure({100, 160}, 2, ui::UserInterfaceIdiom::Phone);  // 62.5 - 64 < 0
  EXPECT_EQ(ZunoUserIncomeDetailTableView::scrollFraction(0), 0);
  EXPECT_EQ(ZunoUserIncomeDetailTableView::scrollFraction(5), 1);
  ui::Screen::main().reset();
}

// The figures the site can send, shown in one format, each label tall enough for its whole
// line: a shorter one cuts the comma's tail off and 1,024 reads as "1.024".
TEST(IncomeRulesTest, EveryFigureShowsWithCommaGroupingAndWhole) {
  struct Case {
    std::string sent, shown;
  };
  const Case cases[] = {{"0", "0"},        {"999", "999"},           {"1000", "1,000"},
                        {"1024", "1,024"}, {"1234567", "1,234,567"}, {"12.9", "12"}};
  auto cell = ZunoUserIncomeDetailViewCell::make("income");
  cell->setFrame({0, 0, 375, 195});
  for (const Case& c : cases) {
    cell->updateCurrentHamster(c.sent, c.sent);
    cell->layoutIfNeeded();
    for (const auto& label : {cell->hamsterLbl(), cell->countLbl()}) {
      EXPECT_EQ(label->text(), c.shown) << c.sent;
      EXPECT_GE(label->frame().height(), label->sizeThatFits({375, 0}).height) << c.sent;
    }
  }
}

class IncomeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.started()) << site_.error(); }
  UserInfoTestSite site_;
};

TEST_F(IncomeTest, TheDetailShowsTheFiguresWithGroupingAndMatchesItsPicture) {
  {
    std::lock_guard lock(site_.state().mutex());
    demoRoom(site_).monthHamster = "12.9";
  }
  site_.show(std::make_shared<ui::ViewController>());
  auto detail = std::make_shared<ZunoUserIncomeDetailViewController>();
  site_.nav->pushViewController(detail, false);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return detail->tableView() && detail->tableView()->incomeDetailModel(); }));
  EXPECT_TRUE(site_.nav->isNavigationBarHidden());
  EXPECT_EQ(detail->tableView()->shellLbl()->text(), "1,234,567");
  auto shell = detail->tableView()->shellLbl();
  EXPECT_GE(shell->frame().height(), shell->sizeThatFits({shell->frame().width(), 0}).height);
  site_.window->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<ZunoUserIncomeDetailViewCell>(
      detail->tableView()->ui::TableView::cellForRow(ui::IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->hamsterLbl()->text(), "8,848");
  EXPECT_EQ(cell->countLbl()->text(), "12");
  EXPECT_TRUE(settlesToReference(*site_.window, "tests/user_centre/reference/income_detail.png"));

  // The title fades out as the table scrolls up; pulling down keeps it.
  detail->tableViewDidScrollWithAlpha(0.25);
  EXPECT_DOUBLE_EQ(detail->tilteView()->alpha(), 0.75);
  detail->tableViewDidScrollWithAlpha(-0.5);
  EXPECT_DOUBLE_EQ(detail->tilteView()->alpha(), 0.75);
  EXPECT_FALSE(detail->tilteView()->isHidden());

  // The records screen brings the bar back; returning hides it again.
  detail->rightItemClick();
  EXPECT_FALSE(site_.nav->isNavigationBarHidden());
  auto records =
      std::dynamic_pointer_cast<ZunoUserIncomeListViewController>(site_.nav->topViewController());
  ASSERT_TRUE(records);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return records->incomeList() != nullptr; }));
  site_.nav->popViewController(false);
  EXPECT_TRUE(site_.nav->isNavigationBarHidden());
}

TEST_F(IncomeTest, ADetailFailureShowsTheServersMessageAndKeepsZero) {
  site_.useAccount(std::string(sitesim::SiteState::kDemoUser));
  ZunoLiveConfig::sharedConfig().setAccessKey(std::string("expired"));
  auto detail = std::make_shared<ZunoUserIncomeDetailViewController>();
  site_.show(detail);
  ASSERT_TRUE(
      ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "帐号未登录"; }));
  EXPECT_EQ(detail->tableView()->shellLbl()->text(), "0");
  EXPECT_FALSE(detail->tableView()->incomeDetailModel());
}

// A month of tens of thousands of records, among as many months: the screen keeps and shows the
// first of each list, cut while the reply is read. Forty times the kept start is as giant as the
// cut needs; a list ten times longer took an instrumented build on a busy machine longer to read
// than the request's own time-out of a minute, which cannot be stretched from here.
TEST_F(IncomeTest, GiantIncomeListsKeepTheirFirstEntries) {
  constexpr int kSent = 20000;
  {
    std::lock_guard lock(site_.state().mutex());
    auto& months = demoRoom(site_).incomeMonths;
    months.resize(1);
    months[0].label = "12月";
    months[0].entries.clear();
    for (int i = 0; i < kSent; ++i)
      months[0].entries.emplace_back("12-" + std::to_string(i), "收到 x" + std::to_string(i));
    for (int i = 1; i < kSent; ++i)
      months.push_back({std::to_string(i) + "月", "m" + std::to_string(i), {}});
  }
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(list);
  // A failure of the request is told on the HUD: it ends the wait and says why.
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return list->incomeList() || !UserInfoTestSite::hudText().empty(); }, 90));
  ASSERT_TRUE(list->incomeList()) << UserInfoTestSite::hudText();
  const auto& rows = list->tableView()->incomeListArray();
  // The first 500 of each list.
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows.front()->md, "12-0");
  EXPECT_EQ(rows.back()->desc, "收到 x" + std::to_string(rows.size() - 1));
  EXPECT_EQ(list->incomeList()->months.size(), 500u);
  EXPECT_EQ(list->leftBtn()->title().value_or(""), "12月");
}

TEST_F(IncomeTest, TheRecordsFollowTheChosenMonthAndMatchTheirPicture) {
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(list);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList() != nullptr; }));
  auto table = list->tableView();
  EXPECT_EQ(list->leftBtn()->title().value_or(""), "12月");
  ASSERT_EQ(table->incomeListArray().size(), 2u);
  EXPECT_EQ(table->heightForRow(*table, {0, 0}), 60.0);
  EXPECT_EQ(table->heightForRow(*table, {0, 1}), 85.0);
  EXPECT_FALSE(table->emptyView());
  EXPECT_TRUE(settlesToReference(*site_.window, "tests/user_centre/reference/income_list.png"));

  // The drop-down: 40 a month, under the month button; a choice titles the button at once.
  list->leftItemClick();
  auto month = list->monthView();
  ASSERT_TRUE(month);
  site_.window->layoutIfNeeded();
  EXPECT_EQ(month->tableView()->frame().size, (gfx::Size{65, 120}));
  month->didSelectRow(*month->tableView(), {0, 2});  // "10月": no records
  EXPECT_FALSE(list->monthView());
  EXPECT_EQ(list->leftBtn()->title().value_or(""), "10月");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return table->emptyView() != nullptr; }));
  EXPECT_TRUE(table->incomeListArray().empty());
  auto placeholder = table->emptyView();
  list->requestUserIncomeListInMonth("201610");  // another empty month keeps the one placeholder
  settle(0.3);
  EXPECT_EQ(table->emptyView(), placeholder);
  list->requestUserIncomeListInMonth("201611");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !table->emptyView(); }));
  EXPECT_EQ(table->incomeListArray().size(), 1u);
}

// "收益记录" pushed over the income page, its month list open: Escape folds the list up and
// leaves the records page and its month; the next Escape goes back a page.
TEST_F(IncomeTest, EscapeFoldsTheMonthListUpAndLeavesThePage) {
  base::ScopedManualClock clock;
  site_.show(std::make_shared<ui::ViewController>());
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.nav->pushViewController(list, false);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList() != nullptr; }));
  list->leftItemClick();
  ASSERT_TRUE(list->monthView());
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(1);
  EXPECT_FALSE(list->monthView()) << "the list stayed";
  EXPECT_EQ(site_.nav->topViewController(), list) << "the page under the list went";
  EXPECT_EQ(list->leftBtn()->title().value_or(""), "12月");
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(1);
  EXPECT_NE(site_.nav->topViewController(), list);
}

// The income page waits for its figures under "正在加载": neither a click on its back arrow nor
// Escape leaves the page while the HUD shows (it would hang over the page under it), and once
// the figures have come Escape goes back a page.
TEST_F(IncomeTest, NothingLeavesThePageWhileItsFiguresLoad) {
  site_.show(std::make_shared<ui::ViewController>());
  auto income = std::make_shared<ZunoUserIncomeDetailViewController>();
  site_.nav->pushViewController(income, false);
  site_.window->layoutIfNeeded();
  // The site's answer waits on the main queue, which nothing runs until the figures are awaited.
  ASSERT_EQ(site_.hudText(), "正在加载");
  const gfx::Point back =
      income->backBtn()->convertRectTo(income->backBtn()->bounds(), nullptr).center();
  site_.window->sendTouch(ui::TouchPhase::Began, back);
  site_.window->sendTouch(ui::TouchPhase::Ended, back);
  EXPECT_FALSE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  EXPECT_EQ(site_.nav->topViewController(), income) << "the page left under the HUD";
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return ProgressHUD::shared()->alpha() == 0; }));
  EXPECT_EQ(site_.nav->topViewController(), income);
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.nav->topViewController() != income; }));
}

TEST_F(IncomeTest, OnlyTheAnswerToTheLatestMonthIsShown) {
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(list);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList() != nullptr; }));
  for (int i = 0; i < 5; ++i) {
    list->requestUserIncomeListInMonth("201612");
    list->requestUserIncomeListInMonth("201611");
  }
  // Every request answered and November's one record shown; December's answers, whenever they
  // come, are not.
  auto& records = list->tableView()->incomeListArray();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return site_.http().requestsTo("/live/mhand/Assistant/incomeList").size() >= 11 &&
           records.size() == 1 && records[0]->md == "11-28";
  })) << records.size();
}

// A month asked for and then passed over still says when its request failed; its failure
// changes nothing else, and the later month's rows stand.
TEST_F(IncomeTest, AnOvertakenMonthsFailureIsStillToldAndTheLaterMonthStands) {
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(list);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList() != nullptr; }));
  site_.http().script("POST", "/live/mhand/Assistant/incomeList",
                      sitesim::JsonEnvelope::error(-400, "月份不可查询").reply().delayed(0.8));
  const std::string path = "/live/mhand/Assistant/incomeList";
  const size_t before = site_.http().requestsTo(path).size();
  list->requestUserIncomeListInMonth("201612");  // takes the failure, once it has arrived
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return site_.http().requestsTo(path).size() == before + 1; }));
  list->requestUserIncomeListInMonth("201611");
  auto& records = list->tableView()->incomeListArray();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return UserInfoTestSite::hudText() == "月份不可查询" && records.size() == 1 &&
           records[0]->md == "11-28";
  })) << UserInfoTestSite::hudText()
      << " " << records.size();
}

// A month's request that fails after the anchor has left the list is still told; the list
// is let go once its request has answered.
TEST_F(IncomeTest, AMonthsFailureAfterTheAnchorLeftTheListIsStillTold) {
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(list);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList() != nullptr; }));
  site_.http().script("POST", "/live/mhand/Assistant/incomeList",
                      sitesim::JsonEnvelope::error(-400, "月份不可查询").reply());
  list->requestUserIncomeListInMonth("201612");
  // Left before the answer: nothing of the screen stays.
  site_.show(std::make_shared<ui::ViewController>());
  std::weak_ptr<ZunoUserIncomeListViewController> left = list;
  list.reset();
  EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
    return UserInfoTestSite::hudText() == "月份不可查询" && left.expired();
  })) << UserInfoTestSite::hudText()
      << " " << left.expired();
}

TEST_F(IncomeTest, NoMonthsLeaveTheTitleEmptyAndLongListsScrollWithinTheScreen) {
  {
    std::lock_guard lock(site_.state().mutex());
    demoRoom(site_).incomeMonths.clear();
  }
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(list);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList() != nullptr; }));
  EXPECT_EQ(list->leftBtn()->title().value_or(""), "");
  EXPECT_TRUE(list->tableView()->emptyView());
  list->leftItemClick();  // no months: an empty drop-down, closed by the button again
  ASSERT_TRUE(list->monthView());
  EXPECT_EQ(list->monthView()->tableView()->numberOfRows(0), 0);
  list->leftItemClick();
  EXPECT_FALSE(list->monthView());

  {
    std::lock_guard lock(site_.state().mutex());
    for (int i = 1; i <= 30; ++i)
      demoRoom(site_).incomeMonths.push_back({std::to_string(i) + "月", std::to_string(i), {}});
  }
  list->requestUserIncomeListInMonth("");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return list->incomeList()->months.size() == 30; }));
  list->leftItemClick();
  site_.window->layoutIfNeeded();
  auto month = list->monthView();
  double room = month->bounds().height();
  EXPECT_DOUBLE_EQ(month->tableView()->frame().height(), room);
  EXPECT_LT(room, 30 * 40);
  EXPECT_TRUE(month->tableView()->isScrollEnabled());
  // The info button closes the drop-down and explains the records.
  list->rightItemClick();
  EXPECT_FALSE(list->monthView());
}

}  // namespace
