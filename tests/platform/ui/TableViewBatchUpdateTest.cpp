/*
 * Tests that a TableViewBatchUpdate turns batched row and section deletions, insertions and
 * reloads into a map from old index paths to new ones, and refuses a batch that disagrees with the
 * new counts. Each test adds changes to a batch, then resolves it against old row counts per
 * section and new ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/ui/TableViewBatchUpdate.h"

namespace ui {
namespace {

using Kind = TableViewBatchUpdate::Kind;

// The plan is empty when the batch is refused, which the last test checks.
std::optional<TableViewBatchUpdate::Plan> resolve(const TableViewBatchUpdate& batch,
                                                  const std::vector<int64_t>& oldRows,
                                                  const std::vector<int64_t>& newRows) {
  // The new counts go in as two callbacks, one for the section count and one for a section's rows;
  // both read newRows by reference, so they are valid only during this call.
  return batch.resolve(
      oldRows, [&] { return static_cast<int64_t>(newRows.size()); },
      [&](int64_t section) { return newRows.at(static_cast<size_t>(section)); });
}

TEST(TableViewBatchUpdateTest, DeletionsUseOldPathsAndInsertionsNewOnes) {
  TableViewBatchUpdate batch;
  batch.addRows(Kind::DeleteRows, {{0, 0}}, TableViewRowAnimation::Fade);
  batch.addRows(Kind::InsertRows, {{0, 2}}, TableViewRowAnimation::Left);
  auto plan = resolve(batch, {3}, {3});
  ASSERT_TRUE(plan);
  // Old rows 1 and 2 move up to 0 and 1; the new row 2 has no old row.
  const std::map<IndexPath, IndexPath> expected = {{{0, 1}, {0, 0}}, {{0, 2}, {0, 1}}};
  EXPECT_EQ(plan->rowMap, expected);
  // The plan carries Left, the animation of the later insertion, not Fade from the deletion.
  EXPECT_EQ(plan->animation, TableViewRowAnimation::Left);
}

TEST(TableViewBatchUpdateTest, SectionsShiftAroundInsertedAndDeletedOnes) {
  TableViewBatchUpdate batch;
  batch.addSections(Kind::DeleteSections, {0}, TableViewRowAnimation::Fade);
  batch.addSections(Kind::InsertSections, {1}, TableViewRowAnimation::Fade);
  // Deleting old section 0 (1 row) moves old section 1 (2 rows) up to 0. The inserted section 1
  // takes all 5 of its new rows, so no old row maps into it.
  auto plan = resolve(batch, {1, 2}, {2, 5});
  ASSERT_TRUE(plan);
  const std::map<IndexPath, IndexPath> expected = {{{1, 0}, {0, 0}}, {{1, 1}, {0, 1}}};
  EXPECT_EQ(plan->rowMap, expected);
}

TEST(TableViewBatchUpdateTest, ReloadedRowsStayInPlaceAndReloadedSectionsLoseTheirRows) {
  TableViewBatchUpdate rows;
  rows.addRows(Kind::ReloadRows, {{0, 1}}, TableViewRowAnimation::None);
  auto plan = resolve(rows, {2}, {2});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->rowMap.at({0, 1}), (IndexPath{0, 1}));
  EXPECT_EQ(plan->reloadedRows, (std::set<IndexPath>{{0, 1}}));

  TableViewBatchUpdate sections;
  sections.addSections(Kind::ReloadSections, {0}, TableViewRowAnimation::None);
  // Section 0 may grow from 2 to 4 rows without a mismatch, but none of its old rows are mapped.
  plan = resolve(sections, {2, 1}, {4, 1});
  ASSERT_TRUE(plan);
  const std::map<IndexPath, IndexPath> expected = {{{1, 0}, {1, 0}}};
  EXPECT_EQ(plan->rowMap, expected);
}

TEST(TableViewBatchUpdateTest, ChangesThatDoNotMatchTheNewCountsAreRefused) {
  struct Case {
    const char* what;
    Kind kind;
    std::vector<IndexPath> rows;
    std::set<int64_t> sections;
    std::vector<int64_t> oldRows;
    std::vector<int64_t> newRows;
  };
  // In each case the old counts, changed as described, do not give the new ones. For example, one
  // insertion into a section of 2 needs 3 new rows, not 2.
  const Case cases[] = {
      {"row inserted but count unchanged", Kind::InsertRows, {{0, 0}}, {}, {2}, {2}},
      {"deleted row that never was", Kind::DeleteRows, {{0, 5}}, {}, {2}, {1}},
      {"deleted row of a missing section", Kind::DeleteRows, {{3, 0}}, {}, {2}, {1}},
      {"reloaded row out of range", Kind::ReloadRows, {{0, 2}}, {}, {2}, {2}},
      {"section deleted but still there", Kind::DeleteSections, {}, {0}, {1, 1}, {1, 1}},
      {"section inserted but none came", Kind::InsertSections, {}, {0}, {1}, {1}},
  };
  for (const Case& c : cases) {
    TableViewBatchUpdate batch;
    // An empty row list selects addSections, so each section case gives no rows.
    if (c.rows.empty())
      batch.addSections(c.kind, c.sections, TableViewRowAnimation::Fade);
    else
      batch.addRows(c.kind, c.rows, TableViewRowAnimation::Fade);
    EXPECT_FALSE(resolve(batch, c.oldRows, c.newRows)) << c.what;
  }
}

}  // namespace
}  // namespace ui
