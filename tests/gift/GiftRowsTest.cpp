/*
 * Checks the gift rows of ZunoGiftTableView: placeholder rows around the gifts, a cap of three
 * gift rows in portrait and two in landscape, combo sends that merge into one row by sender, gift
 * and count, and each row leaving about five seconds after its last shown update. Each test builds
 * a table in a window, feeds it models with addGift and moves the test clock; advance also lays
 * out the window so timer effects and cell reuse show up. Rows are read back from dataArray by
 * sender, "" meaning a placeholder or a nameless gift. Other checks bound the cells left after a
 * flood.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gift/ZunoGiftCell.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/ui/Window.h"
#include "tests/gift/GiftTestHome.h"

namespace {

// Every row gift is "新星灯"; a null combo leaves the super key out so the send has no combo.
std::shared_ptr<ZunoGiftModel> gift(const std::string& sender,
                                    base::Value giftId,
                                    base::Value num,
                                    base::Value combo = base::Value()) {
  base::Value data = base::Value::dictionary(
      {{"uname", sender}, {"giftId", giftId}, {"num", num}, {"giftName", "新星灯"}});
  if (!combo.isNull())
    data.set("super", combo);
  return ZunoGiftModel::initModelWithDic(base::Value::dictionary({{"data", data}}));
}

class GiftRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { window_->makeKeyAndVisible(); }
  void TearDown() override { window_->setHidden(true); }

  std::shared_ptr<ZunoGiftTableView> table(bool portrait, double height = 400) {
    // The orientation must be set in the shared config before make, since the table's cap reads
    // it; the second argument is the cap, 3 or 2.
    ZunoLiveConfig::sharedConfig().setIsLiveVertical(portrait);
    auto view = ZunoGiftTableView::make({0, 100, 375, height}, portrait ? 3 : 2);
    window_->addSubview(view);
    view->layoutIfNeeded();
    return view;
  }
  // The senders of the rows, "" for a placeholder.
  static std::vector<std::string> senders(const ZunoGiftTableView& view) {
    std::vector<std::string> out;
    for (const auto& row : view.dataArray())
      out.push_back(ZunoGiftModel::text(row->username));
    return out;
  }
  void advance(double seconds) {
    home_.clock.advance(seconds);
    window_->layoutIfNeeded();
  }

  GiftTestHome home_;
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
};

using Rows = std::vector<std::string>;

TEST_F(GiftRowsTest, PortraitKeepsThreeGiftRowsAboveOnePlaceholder) {
  auto view = table(true);
  // An empty table holds four placeholders; A enters after three of them with one placeholder
  // below.
  EXPECT_EQ(senders(*view), Rows({"", "", "", ""}));
  view->addGift(gift("A", 1, 1));
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", ""}));
  view->addGift(gift("B", 1, 1));
  view->addGift(gift("C", 1, 1));
  // A, B and C reach the cap of three, and the new row takes a placeholder from the top instead of
  // a gift row.
  EXPECT_EQ(senders(*view), Rows({"", "", "A", "B", "C", ""}))
      << "the first cap takes a placeholder";
  view->addGift(gift("D", 1, 1));
  // At the cap with no top placeholder to spare beyond two, D pushes out the oldest gift row, A.
  EXPECT_EQ(senders(*view), Rows({"", "", "B", "C", "D", ""})) << "later caps take the oldest row";
  advance(0.5);
  // After the animations the table view shows the same six rows as dataArray.
  EXPECT_EQ(view->tableView()->numberOfRows(0), 6);
}

TEST_F(GiftRowsTest, LandscapeKeepsTwoGiftRows) {
  auto view = table(false, 228);
  view->addGift(gift("A", 1, 1));
  view->addGift(gift("B", 1, 1));
  EXPECT_EQ(senders(*view), Rows({"", "", "A", "B", ""}));
  view->addGift(gift("C", 1, 1));
  EXPECT_EQ(senders(*view), Rows({"", "", "B", "C", ""}));
}

TEST_F(GiftRowsTest, ACapThatMissedTheOrientationChangeStillHolds) {
  auto view = table(true);
  for (const char* sender : {"A", "B", "C"})
    view->addGift(gift(sender, 1, 1));
  ASSERT_EQ(view->dataArray().size(), 6u);
  // The table was made in portrait; switching the shared config to landscape means D's cap is two,
  // so both A and B give way at once.
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(false);
  view->addGift(gift("D", 1, 1));
  EXPECT_EQ(senders(*view), Rows({"", "", "C", "D", ""}));
}

TEST_F(GiftRowsTest, ComboSendsMergeBySenderGiftAndCount) {
  auto view = table(true);
  view->addGift(gift("A", 1, 1, 1));
  advance(0.4);
  auto row = view->dataArray()[3];
  // Same sender, gift and count per send with a higher combo updates the row already there:
  // comboCount becomes 2 and comboDict still points at that row.
  view->addGift(gift("A", 1, 1, 2));
  EXPECT_EQ(view->dataArray().size(), 5u) << "merged, no new row";
  EXPECT_EQ(ZunoGiftModel::integer(row->comboCount), 2);
  ASSERT_TRUE(view->comboDict().count("1"));
  EXPECT_EQ(view->comboDict().at("1"), row);
  advance(0.15);
  auto cell = std::dynamic_pointer_cast<ZunoGiftCell>(view->tableView()->cellForRow({0, 3}));
  ASSERT_TRUE(cell);
  // The combo counter shows " x2" once the 0.15 s step has laid the cell out.
  EXPECT_EQ(cell->combo()->countLabel()->displayText().string(), " x2");
  EXPECT_FALSE(cell->combo()->isHidden());

  // Gift 1 with 10 per send does not match the merged row, and sender B matches nothing, so both
  // take new rows and the cap pushes out a placeholder.
  view->addGift(gift("A", 1, 10, 1));  // another count per send
  view->addGift(gift("B", 1, 1, 3));   // another sender
  EXPECT_EQ(senders(*view), Rows({"", "", "A", "A", "B", ""}));
}

TEST_F(GiftRowsTest, ACountSentAsANumberMergesWithTheSameCountAsText) {
  auto view = table(true);
  // "1"/"1" and 1/1 count as the same gift and count, so the second send merges.
  view->addGift(gift("A", "1", "1", 1));
  view->addGift(gift("A", 1, 1, "2"));
  EXPECT_EQ(view->dataArray().size(), 5u);
}

TEST_F(GiftRowsTest, SendsWithoutAComboNeverMerge) {
  // Combo 0, "0" and absent all mean no combo, so each of these pairs makes two rows, 6 in all.
  const base::Value noCombo[] = {base::Value(0), base::Value("0"), base::Value()};
  for (const auto& combo : noCombo) {
    auto view = table(true);
    view->addGift(gift("A", 1, 1, combo));
    view->addGift(gift("A", 1, 1, combo));
    EXPECT_EQ(view->dataArray().size(), 6u) << combo.stringValue();
    // Removing the table keeps each loop's table the only one in the window.
    view->removeFromSuperview();
  }
}

TEST_F(GiftRowsTest, ARowLeavesFiveSecondsAfterItsLastUpdate) {
  auto view = table(true);
  view->addGift(gift("A", 1, 1, 1));
  view->addGift(gift("B", 2, 1));
  // At 5.2 s both rows are still there.
  advance(5.2);
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", "B", ""}));
  // Merging into A at 5.2 s restarts A's time; B, never updated, is gone by 5.4 s.
  view->addGift(gift("A", 1, 1, 2));  // 4.9 s after the row's 0.3 s update
  advance(0.2);
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", ""})) << "B left 5.3 s after it went in";
  EXPECT_TRUE(view->comboDict().count("1"));
  // 10.1 s in all: A, last updated at 5.2 s, still shows.
  advance(4.7);
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", ""}));
  advance(0.2);
  // By 10.3 s A has left and the table is back to four placeholders.
  EXPECT_EQ(senders(*view), Rows({"", "", "", ""}));
  EXPECT_FALSE(view->comboDict().count("1")) << "the merged row's entry goes with it";
}

TEST_F(GiftRowsTest, AMergeIntoARowOutOfViewKeepsItsOldTime) {
  // A 60 point table shows only the bottom placeholder, so A's cell is never on screen.
  auto view = table(true, 60);  // only the bottom placeholder in view
  view->addGift(gift("A", 1, 1, 1));
  advance(4);
  ASSERT_EQ(view->tableView()->cellForRow({0, 3}), nullptr) << "A is out of view";
  // The merge updates the count, but A's row is not shown, so its leaving time is still counted
  // from 0.
  view->addGift(gift("A", 1, 1, 2));
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", ""}));
  EXPECT_EQ(ZunoGiftModel::integer(view->dataArray()[3]->comboCount), 2) << "the merge is kept";
  advance(1.2);  // 5.2 s after A went in
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", ""}));
  advance(0.2);
  // A leaves between 5.2 and 5.4 s after it went in, merge or not.
  EXPECT_EQ(senders(*view), Rows({"", "", "", ""}));
}

TEST_F(GiftRowsTest, RowsOfABurstEachKeepTheirOwnLife) {
  // A at 0 s, B at 1 s, C at 2 s; each must leave between 5.2 and 5.4 s after its own entry even
  // as cells are reused.
  auto view = table(true, 152);  // two rows in view: cells are reused as rows come and go
  view->addGift(gift("A", 1, 1));
  advance(1);
  view->addGift(gift("B", 1, 1));
  advance(1);
  view->addGift(gift("C", 1, 1));
  EXPECT_EQ(senders(*view), Rows({"", "", "A", "B", "C", ""}));
  advance(3.2);  // 5.2 s after A
  EXPECT_EQ(senders(*view), Rows({"", "", "A", "B", "C", ""}));
  advance(0.2);
  EXPECT_EQ(senders(*view), Rows({"", "", "B", "C", ""}));
  advance(1);
  EXPECT_EQ(senders(*view), Rows({"", "", "C", ""}));
  advance(1);
  EXPECT_EQ(senders(*view), Rows({"", "", ""}));
}

TEST_F(GiftRowsTest, AFloodOfDistinctGiftsInOneTurnKeepsTheCellsAndRowsBoundedAndCountsEachSend) {
  auto view = table(true);
  // The second argument counts the sends one model stands for: odd viewers count 3 and even ones
  // 1.
  for (int i = 0; i < 2000; ++i)
    view->addGift(gift("viewer" + std::to_string(i), i % 5 + 1, 1), i % 2 ? 3 : 1);
  EXPECT_EQ(senders(*view), Rows({"", "", "viewer1997", "viewer1998", "viewer1999", ""}));
  // 1000 × 3 + 1000 × 1 = 4000 sends counted, though only three gift rows remain.
  EXPECT_EQ(view->shownGifts(), 1000u * 3 + 1000u) << "sends merged before they came count too";
  // The rows that the cap took in the burst leave no cells behind, on screen or in the pool.
  auto rows = view->tableView();
  // Right after the burst the table view may still hold up to 54 subviews; after one second of
  // animation at most 7 remain, with at most 10 cells pooled.
  EXPECT_LE(rows->subviews().size(), 40u + 2 * 7);
  advance(1);
  EXPECT_LE(rows->subviews().size(), 7u);
  EXPECT_LE(rows->pooledCellCount(ZunoGiftCell::kReuseIdentifier), 10u);
}

TEST_F(GiftRowsTest, ARowDroppedByTheCapTakesNothingWithIt) {
  // Landscape with a 228 point table, so the cap is two rows.
  auto view = table(false, 228);
  auto a = gift("A", 1, 1);
  view->addGift(a);
  advance(2);
  EXPECT_TRUE(view->hasRowTimer(a.get()));
  view->addGift(gift("B", 1, 1));
  view->addGift(gift("C", 1, 1));  // A is dropped
  EXPECT_EQ(senders(*view), Rows({"", "", "B", "C", ""}));
  // A's timer, running since 0 s, is removed with its row once B and C push it out.
  EXPECT_FALSE(view->hasRowTimer(a.get())) << "the dropped row's timer goes with it";
  // 5.4 s in all: had A's timer still run, it would have fired by now; B and C, in since 2 s,
  // stay.
  advance(3.4);  // A's 5.3 s have passed
  EXPECT_EQ(senders(*view), Rows({"", "", "B", "C", ""}));
}

// Off the window a row leaves without sliding out, and with the reuse pool full its cell is let
// go inside the row's own end: the end must not read from the cell once the row is removed.
TEST_F(GiftRowsTest, RowsShownWhenTheTableLeftTheWindowStillEndOnTime) {
  auto view = table(true);
  for (int i = 0; i < 20; ++i)
    view->addGift(gift("viewer" + std::to_string(i), 1, 1));
  // Twenty gifts at the cap of three send seventeen rows out, enough to fill the reuse pool.
  advance(1);  // the cells the cap took have slid out and fill the pool
  ASSERT_GE(view->tableView()->pooledCellCount(ZunoGiftCell::kReuseIdentifier), 8u);
  ASSERT_TRUE(view->tableView()->cellForRow({0, 3})) << "viewer18 is shown";
  // With the table off the window, rows must leave on time without sliding out.
  view->removeFromSuperview();  // as a room leaves the window while its end figures come
  advance(4.2);                 // 5.2 s after the rows went in
  // At 5.2 s the three remaining rows are still there.
  EXPECT_EQ(senders(*view), Rows({"", "", "viewer17", "viewer18", "viewer19", ""}));
  advance(0.2);
  // By 5.4 s all three have left, leaving only placeholders.
  EXPECT_EQ(senders(*view), Rows({"", "", ""}));
}

TEST_F(GiftRowsTest, ANamelessGiftTakesAHiddenRowThatOnlyTheCapRemoves) {
  auto view = table(true);
  // A gift with an empty sender takes a row whose cell is hidden.
  view->addGift(gift("", 1, 1));
  advance(0.1);
  auto cell = std::dynamic_pointer_cast<ZunoGiftCell>(view->tableView()->cellForRow({0, 3}));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->isHidden());
  advance(6);
  // After 6.1 s the hidden row is still there: no timer removes it, only the cap.
  EXPECT_EQ(view->dataArray().size(), 5u);
}

// Sends merge on the sender's text as it stands: nameless combo sends of one gift and count are
// one hidden row, and so push no shown row out through the cap.
TEST_F(GiftRowsTest, NamelessComboSendsOfOneGiftAndCountShareOneHiddenRow) {
  auto view = table(true);
  view->addGift(gift("A", 1, 1));
  // Three nameless combo sends of gift 7 with 1 per send merge into one hidden row beside A.
  for (int combo = 1; combo <= 3; ++combo)
    view->addGift(gift("", 7, 1, combo));
  EXPECT_EQ(senders(*view), Rows({"", "", "", "A", "", ""}));
  ASSERT_EQ(view->dataArray().size(), 6u);
  // The merged hidden row holds the newest combo, 3, and gift id "7".
  EXPECT_EQ(ZunoGiftModel::integer(view->dataArray()[4]->comboCount), 3);
  EXPECT_EQ(ZunoGiftModel::text(view->dataArray()[4]->giftId), "7");
  // Ten per send does not match, so it takes a new hidden row; with three gift rows at the cap the
  // top placeholder gives way.
  view->addGift(gift("", 7, 10, 1));  // another count per send: a row of its own
  EXPECT_EQ(senders(*view), Rows({"", "", "A", "", "", ""}));
}

TEST_F(GiftRowsTest, TheCellShowsTheSenderLineAndTheRightKindOfCount) {
  auto view = table(true);
  view->addGift(gift("fan", 1, 3));
  view->addGift(gift("lord", 2, 1, 4));
  // fan sends 3 with no combo; lord sends one per combo with combo 4, so the two cells show the
  // two kinds of count.
  advance(0.4);
  auto plain = std::dynamic_pointer_cast<ZunoGiftCell>(view->tableView()->cellForRow({0, 3}));
  auto combo = std::dynamic_pointer_cast<ZunoGiftCell>(view->tableView()->cellForRow({0, 4}));
  ASSERT_TRUE(plain && combo);
  EXPECT_EQ(plain->usernameLabel()->displayText().string(), "fan 赠 新星灯");
  EXPECT_EQ(plain->usernameLabel()->displayText().attributesAt(0).foregroundColor,
            gfx::Color::whiteColor());
  // The sender's name is white and the line's colour changes to kSenderLinePink at index 4, just
  // after "fan ".
  EXPECT_EQ(plain->usernameLabel()->displayText().attributesAt(4).foregroundColor,
            ZunoGiftCell::kSenderLinePink);
  EXPECT_FALSE(plain->countLabel()->isHidden());
  EXPECT_TRUE(plain->combo()->isHidden());
  // A plain row shows "x3" in its count label and hides the combo counter.
  EXPECT_EQ(plain->countLabel()->displayText().string(), "x3");

  // A combo row hides the plain count and shows "x 1" per send beside the combo counter's " x4".
  EXPECT_TRUE(combo->countLabel()->isHidden());
  EXPECT_EQ(combo->comboCountLabel()->displayText().string(), "x 1");
  EXPECT_GT(combo->comboCountLabel()->frame().width(), 0);
  EXPECT_EQ(combo->combo()->countLabel()->displayText().string(), " x4");
}

}  // namespace
