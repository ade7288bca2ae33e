/*
 * Records a table's batched row and section changes and turns them, together with the old row
 * counts and the data source's new counts, into a map from each surviving old index path to its
 * new one. addRows and addSections only append. resolve first folds every change into delete and
 * insert sets, then checks that section and row counts add up, and builds the row map only after
 * that. A reloaded section becomes a delete plus an insert at the same index, so none of its rows
 * appear in the map.
 */
#include "platform/ui/TableViewBatchUpdate.h"

#include <algorithm>

namespace ui {

void TableViewBatchUpdate::addRows(Kind kind,
                                   const std::vector<IndexPath>& paths,
                                   TableViewRowAnimation animation) {
  changes_.push_back({kind, paths, {}, animation});
}

void TableViewBatchUpdate::addSections(Kind kind,
                                       const std::set<int64_t>& sections,
                                       TableViewRowAnimation animation) {
  changes_.push_back({kind, {}, sections, animation});
}

std::optional<TableViewBatchUpdate::Plan> TableViewBatchUpdate::resolve(
    const std::vector<int64_t>& oldRows,
    const std::function<int64_t()>& newSectionCount,
    const std::function<int64_t(int64_t section)>& newRowCount) const {
  // What goes and comes: deletions in old indexes, insertions in new ones.
  const int64_t oldCount = static_cast<int64_t>(oldRows.size());
  std::set<int64_t> deletedSections, insertedSections;
  std::set<IndexPath> deletedRows, insertedRows;
  Plan plan;
  for (const auto& u : changes_) {
    // Each change overwrites this, so the plan carries the last change's animation; with no
    // changes it stays Fade.
    plan.animation = u.animation;
    switch (u.kind) {
      case Kind::InsertRows:
        insertedRows.insert(u.paths.begin(), u.paths.end());
        break;
      case Kind::DeleteRows:
        deletedRows.insert(u.paths.begin(), u.paths.end());
        break;
      case Kind::ReloadRows:
        plan.reloadedRows.insert(u.paths.begin(), u.paths.end());
        break;
      case Kind::InsertSections:
        insertedSections.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::DeleteSections:
        deletedSections.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::ReloadSections:
        // Same place, all rows new.
        for (int64_t s : u.sections) {
          // Reloads of sections that did not exist are dropped rather than failing the batch.
          if (s < 0 || s >= oldCount)
            continue;
          deletedSections.insert(s);
          insertedSections.insert(s);
        }
        break;
    }
  }
  const int64_t newCount = std::max<int64_t>(0, newSectionCount());
  // Old section -> new section (-1: gone).
  std::vector<int64_t> sectionMap(static_cast<size_t>(oldCount), -1);
  // Example: 3 old sections with one deleted and one inserted need a new count of 3; otherwise the
  // section walk is skipped and resolve returns nullopt.
  bool consistent = newCount == oldCount - static_cast<int64_t>(deletedSections.size()) +
                                    static_cast<int64_t>(insertedSections.size());
  {
    int64_t n = 0;
    for (int64_t s = 0; s < oldCount && consistent; ++s) {
      if (deletedSections.count(s))
        continue;
      // New indexes taken by insertions are skipped: with 3 sections, deleting old 1 and inserting
      // new 0 maps old 0 to 1 and old 2 to 2.
      while (insertedSections.count(n))
        ++n;
      sectionMap[s] = n++;
    }
  }
  for (const auto& p : deletedRows) {
    // The && order checks the section range before oldRows is indexed, so a bad section never
    // reads past the vector.
    consistent = consistent && p.section >= 0 && p.section < oldCount && p.row >= 0 &&
                 p.row < oldRows[p.section];
  }
  for (const auto& p : plan.reloadedRows) {
    consistent = consistent && p.section >= 0 && p.section < oldCount && p.row >= 0 &&
                 p.row < oldRows[p.section];
  }
  // Rows of each surviving section must add up.
  for (int64_t s = 0; s < oldCount && consistent; ++s) {
    const int64_t n = sectionMap[s];
    if (n < 0)
      continue;
    int64_t deleted = 0, inserted = 0;
    for (const auto& p : deletedRows)
      deleted += p.section == s;
    for (const auto& p : insertedRows)
      inserted += p.section == n;
    consistent =
        n < newCount && std::max<int64_t>(0, newRowCount(n)) == oldRows[s] - deleted + inserted;
  }
  if (!consistent)
    return std::nullopt;
  // Old index path -> new index path for every row that stays.
  for (int64_t s = 0; s < oldCount; ++s) {
    const int64_t n = sectionMap[s];
    if (n < 0)
      continue;
    int64_t newRow = 0;
    for (int64_t r = 0; r < oldRows[s]; ++r) {
      if (deletedRows.count({s, r}))
        continue;
      // Example: a 3-row section with row 1 deleted and new row 0 inserted maps (0,0) to (0,1) and
      // (0,2) to (0,2).
      while (insertedRows.count({n, newRow}))
        ++newRow;
      plan.rowMap[{s, r}] = {n, newRow++};
    }
  }
  return plan;
}

}  // namespace ui
