#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

class ScrollRecorder : public TableViewDelegate {
 public:
  std::vector<std::string> events;
  int scrolls = 0;
  std::vector<IndexPath> selected;
  std::vector<IndexPath> displayed;
  std::optional<double> fixedHeight;
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override {
    events.push_back("didEndDecelerating");
  }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override {
    events.push_back("didEndScrollingAnimation");
  }
  void didSelectRow(TableView&, IndexPath p) override { selected.push_back(p); }
  void willDisplayCell(TableView&, TableViewCell&, IndexPath p) override { displayed.push_back(p); }
  std::optional<double> heightForRow(TableView&, IndexPath) override { return fixedHeight; }
};

class RowsSource : public TableViewDataSource {
 public:
  std::vector<std::vector<std::string>> sections{{"a", "b", "c"}};
  int made = 0;
  bool multiline = false;
  int64_t numberOfSections(TableView&) override { return static_cast<int64_t>(sections.size()); }
  int64_t numberOfRows(TableView&, int64_t s) override {
    return static_cast<int64_t>(sections[s].size());
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      ++made;
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    cell->textLabel()->setText(sections[p.section][p.row]);
    cell->textLabel()->setNumberOfLines(multiline ? 0 : 1);
    return cell;
  }
  std::optional<std::string> titleForHeader(TableView&, int64_t s) override {
    return "Section " + std::to_string(s);
  }
};

class ScrollTableTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 480});
  std::shared_ptr<ScrollRecorder> recorder = std::make_shared<ScrollRecorder>();
  void SetUp() override { window->setHidden(false); }
  void TearDown() override { window->setHidden(true); }

  void drag(gfx::Point from, gfx::Point to, int steps, double seconds) {
    window->sendTouch(TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
      clock.advance(seconds / steps);
      window->sendTouch(TouchPhase::Moved, {from.x + (to.x - from.x) * i / steps,
                                            from.y + (to.y - from.y) * i / steps});
    }
    window->sendTouch(TouchPhase::Ended, to);
  }
  // "row 0", "row 1", … in one section.
  static std::shared_ptr<RowsSource> rowsSource(int rows) {
    auto source = std::make_shared<RowsSource>();
    source->sections = {{}};
    for (int i = 0; i < rows; ++i)
      source->sections[0].push_back("row " + std::to_string(i));
    return source;
  }
  // A table of 320 x 440 points showing `source`, laid out in the window.
  std::shared_ptr<TableView> tableInWindow(const std::shared_ptr<RowsSource>& source) {
    auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 440});
    table->setDataSource(source);
    table->setTableDelegate(recorder);
    window->addSubview(table);
    window->layoutIfNeeded();
    return table;
  }
  std::vector<std::string> texts(TableView& table) {
    std::vector<std::string> out;
    for (auto& p : table.indexPathsForVisibleRows())
      out.push_back(table.cellForRow(p)->textLabel()->text());
    return out;
  }
};

TEST_F(ScrollTableTest, PagingSnapsToTheNextPageAfterAFlick) {
  auto scroll = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 480});
  scroll->setContentSize({320 * 3, 480});
  scroll->setPagingEnabled(true);
  scroll->setDelegate(recorder);
  window->addSubview(scroll);
  // A short quick flick to the left turns one page.
  drag({300, 200}, {240, 200}, 4, 0.08);
  EXPECT_TRUE(scroll->isDecelerating());
  clock.advance(ScrollView::kSnapDuration + 0.05);
  EXPECT_EQ(scroll->contentOffset(), (gfx::Point{320, 0}));
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(recorder->events,
            (std::vector<std::string>{"willBeginDragging", "didEndDragging(decelerate)",
                                      "didEndDecelerating"}));
  EXPECT_GT(recorder->scrolls, 3);
  EXPECT_EQ(base::RunLoop::main().currentMode(), base::RunLoopMode::Default);
  // A slow drag less than half a page goes back.
  drag({300, 200}, {200, 200}, 10, 1.0);
  clock.advance(0.5);
  EXPECT_EQ(scroll->contentOffset().x, 320);
  // A slow drag over half a page moves on; the last page is the limit.
  drag({300, 200}, {100, 200}, 10, 1.0);
  clock.advance(0.5);
  EXPECT_EQ(scroll->contentOffset().x, 640);
  drag({300, 200}, {100, 200}, 10, 0.1);
  clock.advance(0.5);
  EXPECT_EQ(scroll->contentOffset().x, 640);
}

TEST_F(ScrollTableTest, BouncesBackAndAnimatedOffsetReportsItsEnd) {
  auto scroll = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 480});
  scroll->setContentSize({320, 1000});
  scroll->setDelegate(recorder);
  window->addSubview(scroll);
  window->sendTouch(TouchPhase::Began, {100, 100});
  clock.advance(0.05);
  window->sendTouch(TouchPhase::Moved, {100, 150});
  clock.advance(0.05);
  window->sendTouch(TouchPhase::Moved, {100, 200});
  EXPECT_TRUE(scroll->isDragging());
  EXPECT_EQ(base::RunLoop::main().currentMode(), base::RunLoopMode::Tracking);
  EXPECT_LT(scroll->contentOffset().y, 0);  // pulled beyond the top, at half the finger's travel
  EXPECT_GT(scroll->contentOffset().y, -100);
  clock.advance(1);
  window->sendTouch(TouchPhase::Ended, {100, 200});
  clock.advance(1);
  EXPECT_EQ(scroll->contentOffset().y, 0);

  recorder->events.clear();
  scroll->setContentOffset({0, 300}, true);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  clock.advance(0.5);
  EXPECT_EQ(scroll->contentOffset().y, 300);
  EXPECT_EQ(recorder->events, std::vector<std::string>{"didEndScrollingAnimation"});
  // Without bouncing, the drag stops at the edge.
  scroll->setBounces(false);
  scroll->setContentOffset({0, 0});
  drag({100, 100}, {100, 300}, 5, 1.0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollTableTest, NestedScrollViewsShareDragsByDirection) {
  auto pager = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 480});
  pager->setContentSize({640, 480});
  pager->setPagingEnabled(true);
  auto list = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 480});
  list->setContentSize({320, 2000});
  pager->addSubview(list);
  window->addSubview(pager);
  drag({200, 300}, {200, 200}, 5, 0.5);  // up: the list scrolls
  EXPECT_GT(list->contentOffset().y, 50);
  EXPECT_EQ(pager->contentOffset().x, 0);
  clock.advance(3);
  drag({300, 300}, {100, 300}, 5, 0.5);  // sideways: the pager turns
  clock.advance(1);
  EXPECT_EQ(pager->contentOffset().x, 320);
}

TEST_F(ScrollTableTest, TheWheelScrollsTheViewUnderThePointerWithinItsEdges) {
  // An outer list holding a table and a label: the wheel scrolls whichever is under the pointer,
  // also over a row's own views, and hands the turn on at an edge.
  auto outer = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 480});
  outer->setContentSize({320, 1000});
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 240});
  auto rows = std::make_shared<RowsSource>();
  rows->sections = {std::vector<std::string>(30, "row")};
  table->setDataSource(rows);
  outer->addSubview(table);
  auto label = std::make_shared<Label>(gfx::Rect{0, 300, 320, 40});
  outer->addSubview(label);
  window->addSubview(outer);
  table->reloadData();
  window->layoutIfNeeded();
  struct Case {
    gfx::Point at;
    double steps;
    double tableY, outerY;
  };
  const std::vector<Case> cases = {
      {{100, 100}, -2, 2 * ScrollView::kWheelStep, 0},  // towards the user: down the table
      {{100, 100}, 1, ScrollView::kWheelStep, 0},       // away: back up
      {{100, 100}, 5, 0, 0},  // past the top: the table stops there and the outer is at its top
      {{100, 320}, -3, 0, 3 * ScrollView::kWheelStep},  // over the label: the outer list
      {{100, 100}, -1000, table->maxContentOffset().y, 3 * ScrollView::kWheelStep},
  };
  for (const auto& c : cases) {
    window->sendWheel(c.at, c.steps);
    EXPECT_EQ(table->contentOffset().y, c.tableY) << c.at.y << " " << c.steps;
    EXPECT_EQ(outer->contentOffset().y, c.outerY) << c.at.y << " " << c.steps;
  }
  outer->setScrollEnabled(false);
  EXPECT_FALSE(window->sendWheel({100, 320}, -1));
}

TEST_F(ScrollTableTest, CellsAreReusedWhileScrolling) {
  auto source = rowsSource(100);
  auto table = tableInWindow(source);
  EXPECT_EQ(table->contentSize().height, 100 * 44 + 28);
  // 440 points show 28 + 10 rows of 44 (the last partly).
  EXPECT_EQ(table->visibleCells().size(), 10u);
  const int first = source->made;
  for (int i = 1; i <= 40; ++i) {
    table->setContentOffset({0, i * 50.0});
    table->layoutIfNeeded();
  }
  EXPECT_LE(source->made, first + 2);  // the same few cells come round again
  EXPECT_EQ(texts(*table).front(), "row 44");
  EXPECT_NE(std::find(recorder->displayed.begin(), recorder->displayed.end(), IndexPath{0, 50}),
            recorder->displayed.end());
  // scrollToRow puts the row at the top (clamped at the end).
  table->scrollToRow({0, 99}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, table->contentSize().height - 440);
  table->scrollToRow({0, 10}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 28 + 10 * 44);
}

// Rows floating over a video are pictures of their own: a scroll that only moves them draws
// none of them again, though the table lays each one out anew; a row that is selected is.
TEST_F(ScrollTableTest, ARowThatOnlyMovesIsNotDrawnAgain) {
  auto source = rowsSource(30);
  auto table = tableInWindow(source);
  const auto cells = table->visibleCells();
  ASSERT_FALSE(cells.empty());
  for (const auto& cell : cells) {
    cell->setFloatsOverVideo(true);
    cell->takeFloatingChange();
  }
  table->setContentOffset({0, 10});
  table->layoutIfNeeded();
  for (const auto& cell : cells) {
    const auto change = cell->takeFloatingChange();
    ASSERT_TRUE(change.has_value()) << cell->textLabel()->text() << " is drawn again whole";
    EXPECT_TRUE(change->isEmpty()) << cell->textLabel()->text();
  }
  table->selectRow(IndexPath{0, 3}, false, TableViewScrollPosition::None);
  EXPECT_FALSE(table->cellForRow({0, 3})->takeFloatingChange().has_value());
}

TEST_F(ScrollTableTest, InsertDeleteAndReloadRowsAnimateIntoPlace) {
  auto source = std::make_shared<RowsSource>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 480});
  table->setDataSource(source);
  window->addSubview(table);
  window->layoutIfNeeded();
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"a", "b", "c"}));
  table->selectRow(IndexPath{0, 2}, false, TableViewScrollPosition::None);

  source->sections[0].insert(source->sections[0].begin(), "new");
  table->insertRows({{0, 0}}, TableViewRowAnimation::Fade);
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"new", "a", "b", "c"}));
  auto moved = table->cellForRow({0, 1});
  // The old first row slides down from 28 to 72 over the update.
  EXPECT_EQ(moved->frame().y(), 28 + 44);
  EXPECT_NEAR(moved->presentationFrame().y(), 28, 1e-6);
  EXPECT_NEAR(table->cellForRow({0, 0})->presentationAlpha(), 0, 1e-6);
  clock.advance(TableView::kUpdateDuration + 0.05);
  EXPECT_EQ(moved->presentationFrame().y(), 72);
  // The selection moved with its row.
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));

  table->beginUpdates();
  source->sections[0].erase(source->sections[0].begin() + 1);  // "a"
  source->sections[0][2] = "C";                                // was "c", now at 2
  table->deleteRows({{0, 1}}, TableViewRowAnimation::Left);
  table->reloadRows({{0, 3}}, TableViewRowAnimation::Fade);
  table->endUpdates();
  clock.advance(TableView::kUpdateDuration + 0.05);
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"new", "b", "C"}));
  EXPECT_EQ(table->subviews().size(), 3u + 1u);  // three cells and the section header

  // Sections come and go the same way.
  source->sections.push_back({"x", "y"});
  table->insertSections({1}, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->cellForRow({1, 1})->textLabel()->text(), "y");
  source->sections.erase(source->sections.begin());
  table->deleteSections({0}, TableViewRowAnimation::None);
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"x", "y"}));
}

TEST_F(ScrollTableTest, ABurstOfAnimatedUpdatesKeepsTheCellsItMakesAndPoolsBounded) {
  auto source = std::make_shared<RowsSource>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 480});
  table->setDataSource(source);
  window->addSubview(table);
  window->layoutIfNeeded();
  // Rows come in at the end and the oldest goes, far faster than an update animates.
  for (int i = 0; i < 1000; ++i) {
    auto& rows = source->sections[0];
    rows.push_back("row " + std::to_string(i));
    table->insertRows({{0, static_cast<int64_t>(rows.size()) - 1}}, TableViewRowAnimation::Left);
    rows.erase(rows.begin());
    table->deleteRows({{0, 0}}, TableViewRowAnimation::Left);
  }
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"row 997", "row 998", "row 999"}));
  // A few dozen cells at most, however many updates came.
  EXPECT_LE(table->leavingCellCount(), 40u);
  EXPECT_LE(table->subviews().size(), 40u + 3 + 1);
  EXPECT_LE(source->made, 40 + 2 * 3)
      << "cells that left are made again only while the animated ones are bounded";
  clock.advance(TableView::kUpdateDuration + 0.05);
  EXPECT_EQ(table->leavingCellCount(), 0u);
  EXPECT_EQ(table->subviews().size(), 3u + 1u);
  EXPECT_LE(table->pooledCellCount("row"), 10u);
}

class SectionViews : public TableViewDelegate {
 public:
  std::optional<double> heightForHeader(TableView&, int64_t s) override {
    return s == 0 ? std::optional<double>(40) : std::nullopt;
  }
  std::optional<double> heightForFooter(TableView&, int64_t s) override {
    return s == 1 ? std::optional<double>(kTableViewAutomaticDimension) : std::nullopt;
  }
  std::shared_ptr<View> viewForFooter(TableView&, int64_t s) override {
    if (s != 1)
      return nullptr;
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setText("脚注");
    return label;
  }
};

TEST_F(ScrollTableTest, SectionAndTableHeadersAndFootersTakeTheirPlaces) {
  auto source = std::make_shared<RowsSource>();
  source->sections = {{"a", "b"}, {"c"}};
  auto views = std::make_shared<SectionViews>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 200});
  table->setDataSource(source);
  table->setTableDelegate(views);
  table->setTableHeaderView(View::make({0, 0, 10, 30}));
  table->setTableFooterView(View::make({0, 0, 10, 12}));
  window->addSubview(table);
  window->layoutIfNeeded();
  EXPECT_EQ(table->rectForHeader(0), (gfx::Rect{0, 30, 320, 40}));
  EXPECT_EQ(table->rectForRow({0, 0}).y(), 70);
  // Section 1 has a title: the default plain height.
  EXPECT_EQ(table->rectForHeader(1).height(), 28);
  const gfx::Rect footer = table->rectForFooter(1);
  EXPECT_GT(footer.height(), 10);  // measured from the label
  EXPECT_EQ(table->contentSize().height, footer.maxY() + 12);
  EXPECT_EQ(table->tableHeaderView()->frame(), (gfx::Rect{0, 0, 320, 30}));
  EXPECT_EQ(table->tableFooterView()->frame().maxY(), table->contentSize().height);
  // Plain headers stay pinned at the top while their section scrolls under them.
  table->setContentOffset({0, 80});
  table->layoutIfNeeded();
  EXPECT_EQ(table->headerViewForSection(0)->frame().y(), 80);
  table->setContentOffset({0, 0});
  table->layoutIfNeeded();
  EXPECT_EQ(table->headerViewForSection(0)->frame().y(), 30);
}

TEST_F(ScrollTableTest, UpdatesThatDoNotMatchTheDataReloadInstead) {
  auto source = std::make_shared<RowsSource>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 480});
  table->setDataSource(source);
  window->addSubview(table);
  window->layoutIfNeeded();
  source->sections[0].push_back("d");
  source->sections[0].push_back("e");
  bool finished = true;
  table->performBatchUpdates(
      [&] {
        table->insertRows({{0, 3}}, TableViewRowAnimation::Fade);
      },
      [&](bool f) { finished = f; });
  EXPECT_FALSE(finished);
  table->layoutIfNeeded();
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Deleting a row that never existed is caught the same way.
  table->deleteRows({{0, 99}}, TableViewRowAnimation::Fade);
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfRows(0), 5);
}

TEST_F(ScrollTableTest, TapSelectsButADragDoesNot) {
  auto source = std::make_shared<RowsSource>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 480}, TableViewStyle::Grouped);
  table->setDataSource(source);
  table->setTableDelegate(recorder);
  window->addSubview(table);
  window->layoutIfNeeded();
  const gfx::Rect row = table->rectForRow({0, 1});
  const gfx::Point p{100, row.midY()};
  window->sendTouch(TouchPhase::Began, p);
  EXPECT_TRUE(table->cellForRow({0, 1})->isHighlighted());
  window->sendTouch(TouchPhase::Ended, p);
  EXPECT_EQ(recorder->selected, std::vector<IndexPath>{(IndexPath{0, 1})});
  EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());
  clock.advance(1);
  drag({100, row.midY()}, {100, row.midY() + 100}, 5, 0.5);
  EXPECT_EQ(recorder->selected.size(), 1u);
  clock.advance(2);
  // Automatic heights come from the cells.
  recorder->fixedHeight = kTableViewAutomaticDimension;
  source->sections[0][0] = std::string(400, 'w') + " end";
  source->multiline = true;
  table->reloadData();
  EXPECT_GT(table->rectForRow({0, 0}).height(), 44);
}

// A form: every row is a cell with a text field tagged with its row, of one kind except where
// `kinds` says otherwise; ending an edit reloads the table, as forms that redraw their rows do.
class FieldRows : public TableViewDataSource {
 public:
  std::vector<std::string> kinds{"field", "field", "field", "field"};
  std::weak_ptr<TableView> table;
  int64_t numberOfRows(TableView&, int64_t) override { return static_cast<int64_t>(kinds.size()); }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
    const std::string& kind = kinds[static_cast<size_t>(p.row)];
    auto cell = t.dequeueReusableCell(kind);
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kind);
      auto field = std::make_shared<TextField>(gfx::Rect{100, 5, 200, 34});
      field->addAction(
          [this](Control&, uint32_t) {
            if (auto tv = table.lock())
              tv->reloadData();
          },
          ControlEventEditingDidEnd);
      cell->contentView()->addSubview(field);
    }
    fieldOf(*cell)->setTag(p.row);
    return cell;
  }
  static std::shared_ptr<TextField> fieldOf(TableViewCell& cell) {
    return std::dynamic_pointer_cast<TextField>(cell.contentView()->subviews().back());
  }
};

TEST_F(ScrollTableTest, AReloadGivesEachRowBackItsCellSoAFocusedFieldStaysWithItsRow) {
  auto source = std::make_shared<FieldRows>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 480});
  source->table = table;
  table->setDataSource(source);
  window->addSubview(table);
  window->layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> before;
  for (int64_t r = 0; r < 4; ++r)
    before.push_back(table->cellForRow({0, r}));

  // Focus goes straight from row 0 to row 2: row 0's end of editing reloads the table on the way.
  auto first = FieldRows::fieldOf(*before[0]);
  ASSERT_TRUE(first->becomeFirstResponder());
  first->insertText("AAA");
  auto second = FieldRows::fieldOf(*before[2]);
  ASSERT_TRUE(second->becomeFirstResponder());
  window->layoutIfNeeded();
  for (int64_t r = 0; r < 4; ++r)
    EXPECT_EQ(table->cellForRow({0, r}).get(), before[static_cast<size_t>(r)].get()) << r;
  EXPECT_TRUE(second->isFirstResponder());
  EXPECT_EQ(second->tag(), 2);
  second->insertText("999");
  EXPECT_EQ(FieldRows::fieldOf(*table->cellForRow({0, 0}))->text(), "AAA");
  EXPECT_EQ(FieldRows::fieldOf(*table->cellForRow({0, 2}))->text(), "999");

  // A reload while the field keeps the focus leaves it focused in its row.
  table->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(table->cellForRow({0, 2}).get(), before[2].get());
  EXPECT_TRUE(second->isFirstResponder());

  // A row whose kind changed gets a cell of its new kind; the old cell goes back for reuse.
  source->kinds[3] = "other";
  table->reloadData();
  window->layoutIfNeeded();
  EXPECT_NE(table->cellForRow({0, 3}).get(), before[3].get());
  EXPECT_EQ(table->cellForRow({0, 3})->reuseIdentifier(), "other");
  EXPECT_EQ(table->dequeueReusableCell("field").get(), before[3].get());
  EXPECT_EQ(table->subviews().size(), 4u);  // no cell of a changed row is left behind
  EXPECT_TRUE(second->isFirstResponder());
}

}  // namespace
}  // namespace ui
