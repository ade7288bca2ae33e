#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gift/ZunoGiftCell.h"
#include "gift/ZunoGiftCellDelegate.h"
#include "gift/ZunoGiftModel.h"
#include "platform/base/Timer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

// The room's short-lived gift rows. Each gift takes a row at the bottom, above one hidden
// placeholder, and leaves 5 s after it was last updated (5.3 s after it went in). A combo send
// from the same sender of the same gift in the same count does not add a row: it pops the
// existing row's combo counter and restarts its 5 s (a row out of view only records the merge). At
// most 3 gift rows stand in a portrait broadcast and 2 in a landscape one; the oldest goes first.
//
// The table takes no touches and does not scroll by hand. Main thread only: addGift() comes from
// the room's gift handler, the 0.3 s update and the row timers run on the main run loop. A row's
// timer and its delayed update follow the row's model, whichever cell shows it.
//
//   auto gifts = ZunoGiftTableView::make({0, stripTop - 300, width, 400}, 3);
//   room->addSubview(gifts);
//   gifts->addGift(model);
class ZunoGiftTableView : public ui::View,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ZunoGiftCellDelegate {
 public:
  static constexpr double kRowLife = 5.0;
  static constexpr double kInsertUpdateDelay = 0.3;
  static constexpr size_t kPlaceholders = 4;
  // The list length at which the oldest row goes: 3 gift rows in portrait, 2 in landscape.
  static constexpr size_t kPortraitCap = 7;
  static constexpr size_t kLandscapeCap = 6;
  // Rows below this index may end by their timer.
  static constexpr size_t kLastEndingIndex = 9;

  static std::shared_ptr<ZunoGiftTableView> make(const gfx::Rect& frame, int64_t subViewCount);
  ZunoGiftTableView(const gfx::Rect& frame, int64_t subViewCount);
  ~ZunoGiftTableView() override;
  std::string className() const override { return "ZunoGiftTableView"; }

  // Merges a combo send into its row, or inserts a new row. `sends` is how many received sends
  // the gift stands for (more than one when a burst was merged before it came here).
  void addGift(const std::shared_ptr<ZunoGiftModel>& gift, uint64_t sends = 1);

  std::shared_ptr<ui::TableView> tableView();
  const std::vector<std::shared_ptr<ZunoGiftModel>>& dataArray() const { return dataArray_; }
  const std::map<std::string, std::shared_ptr<ZunoGiftModel>>& comboDict() const {
    return comboDict_;
  }
  int64_t giftCount() const { return giftCount_; }
  // Gift sends received since the rows were made: new rows, combos merged into a row, and the
  // sends merged before they came here.
  uint64_t shownGifts() const { return shownGifts_; }
  bool hasRowTimer(const ZunoGiftModel* model) const { return rowTimers_.count(model) > 0; }

  // TableViewDataSource / TableViewDelegate
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;

  // ZunoGiftCellDelegate
  void comboEndWithCell(ZunoGiftCell* cell, std::shared_ptr<ZunoGiftModel> model) override;
  void restartRowTimer(const std::shared_ptr<ZunoGiftModel>& model) override;
  void ensureRowTimer(const std::shared_ptr<ZunoGiftModel>& model) override;
  void stopRowTimer(const ZunoGiftModel* model) override;

 private:
  std::shared_ptr<ZunoGiftTableView> self();
  std::optional<size_t> indexOf(const ZunoGiftModel* model) const;
  ZunoGiftCell* cellShowing(const ZunoGiftModel* model);
  // Pops the row's counter when a cell shows it; restarts its timer either way (the update
  // that follows an insertion).
  void updateRow(const std::shared_ptr<ZunoGiftModel>& row, const base::Value& comboCount);
  void removeRowAt(size_t index);

  std::shared_ptr<ui::TableView> tableView_;
  std::vector<std::shared_ptr<ZunoGiftModel>> dataArray_;
  std::map<std::string, std::shared_ptr<ZunoGiftModel>> comboDict_;
  int64_t giftCount_ = 0;
  uint64_t shownGifts_ = 0;
  std::unordered_map<const ZunoGiftModel*, std::shared_ptr<base::Timer>> rowTimers_;
};
