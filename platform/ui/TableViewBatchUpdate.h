#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace ui {

enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// The row and section changes a table collects between beginUpdates() and endUpdates(), and
// what they mean once the data source has changed: where each row that stays moves to.
//
// Changes are read as the table's users expect: deletions and reloads name rows and sections
// as they were before the batch, insertions as they are after it; a reloaded section is
// deleted and inserted in place. resolve() checks the batch against the old row counts and the
// data source's new counts and answers nullopt when they disagree (the table then reloads
// everything instead). A plain value; the table uses it on the main thread.
class TableViewBatchUpdate {
 public:
  enum class Kind {
    InsertRows,
    DeleteRows,
    ReloadRows,
    InsertSections,
    DeleteSections,
    ReloadSections
  };

  struct Plan {
    // Old index path -> new index path of every row that stays (reloaded rows included).
    std::map<IndexPath, IndexPath> rowMap;
    // Rows, in old index paths, whose cells are made anew.
    std::set<IndexPath> reloadedRows;
    // The animation of the last change in the batch.
    TableViewRowAnimation animation = TableViewRowAnimation::Fade;
  };

  void addRows(Kind kind, const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void addSections(Kind kind, const std::set<int64_t>& sections, TableViewRowAnimation animation);
  bool empty() const { return changes_.empty(); }
  void clear() { changes_.clear(); }

  // `oldRows` holds the row count of each section before the batch; the data source's new
  // counts are asked for only as far as needed.
  std::optional<Plan> resolve(const std::vector<int64_t>& oldRows,
                              const std::function<int64_t()>& newSectionCount,
                              const std::function<int64_t(int64_t section)>& newRowCount) const;

 private:
  struct Change {
    Kind kind;
    std::vector<IndexPath> paths;
    std::set<int64_t> sections;
    TableViewRowAnimation animation;
  };
  std::vector<Change> changes_;
};

}  // namespace ui
