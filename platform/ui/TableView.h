#pragma once

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewBatchUpdate.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

// A height that the table works out from the cell or view itself.
inline constexpr double kTableViewAutomaticDimension = -1;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// Where the rows come from. Optional methods answer nullopt / null when not provided.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int64_t numberOfSections(TableView& /*table*/) { return 1; }
  virtual int64_t numberOfRows(TableView& table, int64_t section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) = 0;
  virtual std::optional<std::string> titleForHeader(TableView& /*table*/, int64_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooter(TableView& /*table*/, int64_t /*section*/) {
    return std::nullopt;
  }
};

// Sizes, section views, selection and display events; all optional. Scroll events come through
// the ScrollViewDelegate part.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRow(TableView& /*table*/, IndexPath /*indexPath*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeader(TableView& /*table*/, int64_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForFooter(TableView& /*table*/, int64_t /*section*/) {
    return std::nullopt;
  }
  virtual std::shared_ptr<View> viewForHeader(TableView& /*table*/, int64_t /*section*/) {
    return nullptr;
  }
  virtual std::shared_ptr<View> viewForFooter(TableView& /*table*/, int64_t /*section*/) {
    return nullptr;
  }
  virtual void willDisplayCell(TableView& /*table*/,
                               TableViewCell& /*cell*/,
                               IndexPath /*indexPath*/) {}
  virtual void didEndDisplayingCell(TableView& /*table*/,
                                    TableViewCell& /*cell*/,
                                    IndexPath /*indexPath*/) {}
  virtual bool shouldHighlightRow(TableView& /*table*/, IndexPath /*indexPath*/) { return true; }
  // May redirect the selection (another index path) or refuse it (nullopt).
  virtual std::optional<IndexPath> willSelectRow(TableView& /*table*/, IndexPath indexPath) {
    return indexPath;
  }
  virtual void didSelectRow(TableView& /*table*/, IndexPath /*indexPath*/) {}
  virtual void didDeselectRow(TableView& /*table*/, IndexPath /*indexPath*/) {}
};

// Rows in sections, on a scroll view. Only the rows in view have cells; cells scrolled away go
// to a pool per reuse identifier and come back from dequeueReusableCell. Updates (insert,
// delete, reload of rows and sections) animate the rows that stay to their new places.
// reloadData keeps the cells on screen where they are until the next layout, and a row that
// asks for a cell of the identifier it showed before gets that same cell back: a field being
// edited stays in its row, keeps the focus and is never handed to another row.
class TableView : public ScrollView {
 public:
  static constexpr double kUpdateDuration = 0.3;
  // The pool keeps at most this many cells per identifier, or as many as are on screen.
  static constexpr size_t kMinPooledCells = 8;
  // Cells animating out of the table at once; an update beyond it is not animated.
  static constexpr size_t kMaxLeavingCells = 32;

  explicit TableView(const gfx::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
  std::string className() const override { return "TableView"; }

  TableViewStyle style() const { return style_; }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
  // Also the scroll delegate.
  void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate);

  // Defaults used when the delegate gives none; kTableViewAutomaticDimension measures.
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height) { estimatedRowHeight_ = height; }

  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);

  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  gfx::Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(gfx::Color color);
  std::optional<gfx::EdgeInsets> separatorInset() const { return separatorInset_; }
  void setSeparatorInset(std::optional<gfx::EdgeInsets> inset);

  // --- cells
  void registerCell(const std::string& identifier,
                    std::function<std::shared_ptr<TableViewCell>(const std::string&)> factory);
  // A pooled cell, or a new one when a factory is registered; null otherwise.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  // Never null: falls back to a default cell with the identifier.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier,
                                                     IndexPath indexPath);
  std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // Cells kept for reuse under `identifier` (for tests and diagnostics).
  size_t pooledCellCount(const std::string& identifier) const;
  // Cells still animating out of the table.
  size_t leavingCellCount() const { return leavingCells_; }
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point point);
  std::shared_ptr<View> headerViewForSection(int64_t section) const;
  std::shared_ptr<View> footerViewForSection(int64_t section) const;

  // --- geometry
  int64_t numberOfSections();
  int64_t numberOfRows(int64_t section);
  gfx::Rect rectForRow(IndexPath indexPath);
  gfx::Rect rectForSection(int64_t section);
  gfx::Rect rectForHeader(int64_t section);
  gfx::Rect rectForFooter(int64_t section);

  // --- data
  void reloadData();
  void beginUpdates();
  void endUpdates();
  void performBatchUpdates(const std::function<void()>& updates,
                           std::function<void(bool)> completion = nullptr);
  void insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void insertSections(const std::set<int64_t>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::set<int64_t>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::set<int64_t>& sections, TableViewRowAnimation animation);

  // --- scrolling and selection
  void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);
  void selectRow(std::optional<IndexPath> indexPath,
                 bool animated,
                 TableViewScrollPosition position);
  void deselectRow(IndexPath indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  void layoutSubviews() override;
  void touchesBegan(const Touches& touches, const Event& event) override;
  void touchesMoved(const Touches& touches, const Event& event) override;
  void touchesEnded(const Touches& touches, const Event& event) override;
  void touchesCancelled(const Touches& touches, const Event& event) override;

 private:
  struct Section {
    int64_t rows = 0;
    double top = 0;  // of the header
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowTops;
    std::vector<double> rowHeights;
  };
  void ensureGeometry();
  void computeGeometry();
  double measureRow(IndexPath indexPath);
  void layoutVisible(bool animated);
  void recycle(IndexPath path, std::shared_ptr<TableViewCell> cell);
  size_t poolBound() const;
  void returnToPool(std::shared_ptr<TableViewCell> cell);
  // Sends the cells that no row took back after a reload to the pool.
  void releaseReloading();
  void configure(TableViewCell& cell, IndexPath path);
  std::shared_ptr<View> makeSectionView(int64_t section, bool header);
  void applyUpdates(const TableViewBatchUpdate& updates);
  // Applies the collected changes at once, outside beginUpdates()/endUpdates().
  void applyPendingUnlessBatching();
  void layoutTableHeaderAndFooter();
  bool isValid(IndexPath path) const;

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  double rowHeight_ = TableViewCell::kDefaultHeight;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  double estimatedRowHeight_ = 0;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  gfx::Color separatorColor_ = gfx::Color::fromWhite(0.78);
  std::optional<gfx::EdgeInsets> separatorInset_;

  std::map<std::string, std::function<std::shared_ptr<TableViewCell>(const std::string&)>>
      factories_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  size_t leavingCells_ = 0;
  // The cells shown before a reloadData, until the next layout gives them back to their rows;
  // and the row whose cell the data source is being asked for meanwhile.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> reloading_;
  std::optional<IndexPath> askingFor_;
  std::map<int64_t, std::shared_ptr<View>> headers_;
  std::map<int64_t, std::shared_ptr<View>> footers_;
  std::vector<Section> sections_;
  bool geometryValid_ = false;
  double geometryWidth_ = 0;
  bool loaded_ = false;
  int updateDepth_ = 0;
  TableViewBatchUpdate pending_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> touchDown_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::function<void(bool)> batchCompletion_;
};

}  // namespace ui
