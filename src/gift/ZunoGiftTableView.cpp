/*
 * Keeps a list of gift models, each shown as one row of a table that takes no scrolling; the list
 * starts as four copies of one shared placeholder model. addGift() either merges a combo send into
 * the rows that match it, or inserts a new row above the last row, trims the list to the
 * orientation's cap and schedules a 0.3 s row update. Each gift row's life is one timer in
 * rowTimers_, keyed by the model's address. When that timer fires, the cell showing the row ends
 * it through deleteCombo(), or comboEndWithCell() ends it directly when no cell shows it.
 */
#include "gift/ZunoGiftTableView.h"

#include <algorithm>

#include "model/ZunoLiveConfig.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

// tableView() hands self() to the table as its data source and delegate, which needs
// shared_from_this(), so it runs here, once a shared_ptr owns the view, and not in the
// constructor.
std::shared_ptr<ZunoGiftTableView> ZunoGiftTableView::make(const gfx::Rect& frame,
                                                           int64_t subViewCount) {
  auto view = std::make_shared<ZunoGiftTableView>(frame, subViewCount);
  view->addSubview(view->tableView());
  return view;
}

ZunoGiftTableView::ZunoGiftTableView(const gfx::Rect& frame, int64_t subViewCount)
    : ui::View(frame), giftCount_(subViewCount) {
  auto placeholder = std::make_shared<ZunoGiftModel>();
  // All four entries point at one model, so indexOf() of the placeholder finds its first position,
  // and removing one placeholder leaves the model still in the list.
  dataArray_.assign(kPlaceholders, placeholder);
  setUserInteractionEnabled(false);
}

ZunoGiftTableView::~ZunoGiftTableView() {
  // Stops every pending row timer; their callbacks hold the table only through a weak pointer.
  for (auto& [model, timer] : rowTimers_)
    timer->invalidate();
}

std::shared_ptr<ZunoGiftTableView> ZunoGiftTableView::self() {
  return std::static_pointer_cast<ZunoGiftTableView>(shared_from_this());
}

std::shared_ptr<ui::TableView> ZunoGiftTableView::tableView() {
  // Built on the first call at the view's bounds of that moment; later calls return the same
  // table.
  if (!tableView_) {
    tableView_ = std::make_shared<ui::TableView>(
        gfx::Rect{0, 0, bounds().width(), bounds().height()}, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setScrollEnabled(false);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->registerCell(ZunoGiftCell::kReuseIdentifier, [](const std::string& identifier) {
      return std::make_shared<ZunoGiftCell>(identifier);
    });
    tableView_->setDataSource(self());
    tableView_->setTableDelegate(self());
  }
  return tableView_;
}

int64_t ZunoGiftTableView::numberOfRows(ui::TableView&, int64_t) {
  return static_cast<int64_t>(dataArray_.size());
}

std::optional<double> ZunoGiftTableView::heightForRow(ui::TableView&, ui::IndexPath) {
  return ZunoGiftCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell> ZunoGiftTableView::cellForRow(ui::TableView& table,
                                                                 ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<ZunoGiftCell>(
      table.dequeueReusableCell(ZunoGiftCell::kReuseIdentifier, indexPath));
  // A fresh cell is used when the dequeue gives nothing or a cell of another type; a row index
  // outside dataArray_ gets a cell whose content is not set.
  if (!cell)
    cell = std::make_shared<ZunoGiftCell>();
  cell->setDelegate(self());
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < dataArray_.size())
    cell->updateCellContent(dataArray_[static_cast<size_t>(indexPath.row)]);
  return cell;
}

std::optional<size_t> ZunoGiftTableView::indexOf(const ZunoGiftModel* model) const {
  // Compares addresses, not fields: two gifts with equal text are different rows, and the shared
  // placeholder matches at its first position.
  auto it = std::find_if(dataArray_.begin(), dataArray_.end(),
                         [model](const auto& row) { return row.get() == model; });
  if (it == dataArray_.end())
    return std::nullopt;
  return static_cast<size_t>(it - dataArray_.begin());
}

ZunoGiftCell* ZunoGiftTableView::cellShowing(const ZunoGiftModel* model) {
  auto index = indexOf(model);
  if (!index || !tableView_)
    return nullptr;
  // After reuse the cell at that row may hold another model, so it counts only when its own model
  // is this one; otherwise the result is null.
  auto cell = tableView_->cellForRow({0, static_cast<int64_t>(*index)});
  auto* giftCell = dynamic_cast<ZunoGiftCell*>(cell.get());
  return giftCell && giftCell->giftModel().get() == model ? giftCell : nullptr;
}

void ZunoGiftTableView::updateRow(const std::shared_ptr<ZunoGiftModel>& row,
                                  const base::Value& comboCount) {
  // With no cell showing the row, the timer restarts only for rows with a sender name, so
  // placeholders and nameless rows get no timer here.
  if (ZunoGiftCell* cell = cellShowing(row.get()))
    cell->updateComboWithCount(comboCount);
  else if (!ZunoGiftModel::text(row->username).empty())
    restartRowTimer(row);
}

void ZunoGiftTableView::addGift(const std::shared_ptr<ZunoGiftModel>& gift, uint64_t sends) {
  BASE_DCHECK_MAIN_THREAD();
  if (!gift)
    return;
  // Counted before any matching, so merged combos are counted as well as new rows.
  shownGifts_ += sends;
  // Makes sure tableView_ exists before the insert below uses it.
  tableView();
  const std::string sender = ZunoGiftModel::text(gift->username);
  const std::string giftId = ZunoGiftModel::text(gift->giftId);
  const std::string count = ZunoGiftModel::text(gift->num);
  bool matched = false;
  // Only combo sends can merge; a comboCount that reads 0 (0, empty or absent) always adds a row.
  if (ZunoGiftModel::integer(gift->comboCount) != 0) {
    // The sender's text as it stands, an empty one included: nameless sends of one gift and
    // count are one hidden row, as a named sender's are one shown row.
    for (const auto& row : dataArray_) {
      if (ZunoGiftModel::text(row->username) != sender ||
          ZunoGiftModel::text(row->giftId) != giftId || ZunoGiftModel::text(row->num) != count)
        continue;
      // Every matching row takes the new combo count, and comboDict_ is keyed by the count text
      // alone, so the last matching row holds the entry for that count.
      row->comboCount = gift->comboCount;
      comboDict_[count] = row;
      matched = true;
    }
  }
  if (matched) {
    // A row out of view is not updated: its merge is kept in its model, and it leaves on its
    // old time.
    if (ZunoGiftCell* cell = cellShowing(comboDict_[count].get()))
      cell->updateComboWithCount(gift->comboCount);
    return;
  }

  // Inserts above the last row, which stays the hidden placeholder: from four placeholders the
  // first gift goes to index 3, and the list becomes 5 long with the placeholder last.
  const size_t at = dataArray_.empty() ? 0 : dataArray_.size() - 1;
  dataArray_.insert(dataArray_.begin() + static_cast<std::ptrdiff_t>(at), gift);
  tableView_->insertRows({{0, static_cast<int64_t>(at)}}, ui::TableViewRowAnimation::Left);

  std::weak_ptr<ZunoGiftTableView> weakTable = self();
  // Holds the gift strongly but the table only weakly; the update is skipped once the table is
  // gone or the row has left the list.
  base::DispatchQueue::main()->after(kInsertUpdateDelay, [weakTable, gift] {
    auto table = weakTable.lock();
    if (table && table->indexOf(gift.get()))
      table->updateRow(gift, gift->comboCount);
  });

  const size_t cap = ZunoLiveConfig::sharedConfig().isLiveVertical() ? kPortraitCap : kLandscapeCap;
  // Removes at index 2 until the list is below the cap. In portrait (cap 7) the third gift makes 7
  // rows and drops a placeholder, leaving P,P,g1,g2,g3,P; the fourth gift then drops g1. Rows 0
  // and 1 never go.
  if (dataArray_.size() >= cap) {
    tableView_->performBatchUpdates([&] {
      while (dataArray_.size() >= cap)
        removeRowAt(2);
    });
  }
  // Keeps the newest row in view at the bottom.
  tableView_->scrollToRow({0, static_cast<int64_t>(dataArray_.size()) - 1},
                          ui::TableViewScrollPosition::Bottom, true);
}

void ZunoGiftTableView::removeRowAt(size_t index) {
  // An index past the end is ignored.
  if (index >= dataArray_.size())
    return;
  auto removed = dataArray_[index];
  dataArray_.erase(dataArray_.begin() + static_cast<std::ptrdiff_t>(index));
  tableView_->deleteRows({{0, static_cast<int64_t>(index)}}, ui::TableViewRowAnimation::Left);
  // A row that is gone keeps no timer; a placeholder never had one.
  if (!indexOf(removed.get()))
    stopRowTimer(removed.get());
}

void ZunoGiftTableView::comboEndWithCell(ZunoGiftCell* cell, std::shared_ptr<ZunoGiftModel> model) {
  BASE_DCHECK_MAIN_THREAD();
  (void)cell;
  if (!model)
    return;
  // The timer entry goes first, so a row that is kept below can still get a new timer through
  // ensureRowTimer().
  rowTimers_.erase(model.get());
  auto index = indexOf(model.get());
  // The row stays when its model does not ask to be deleted, is no longer in the list, sits past
  // index 9, or has no sender name, as placeholders have none.
  if (!model->shouldDelete || !index || *index > kLastEndingIndex ||
      ZunoGiftModel::text(model->username).empty())
    return;
  tableView_->performBatchUpdates([&] { removeRowAt(*index); });
  // Erases the entry under the model's count text only when some entry holds this model, so
  // another row's entry for that count is left alone.
  for (auto it = comboDict_.begin(); it != comboDict_.end(); ++it) {
    if (it->second == model) {
      comboDict_.erase(ZunoGiftModel::text(model->num));
      break;
    }
  }
  stopRowTimer(model.get());
}

void ZunoGiftTableView::restartRowTimer(const std::shared_ptr<ZunoGiftModel>& model) {
  BASE_DCHECK_MAIN_THREAD();
  if (!model)
    return;
  // One timer per model: a restart stops the pending timer first, so the row's time counts again
  // from now.
  stopRowTimer(model.get());
  std::weak_ptr<ZunoGiftTableView> weakTable = self();
  std::weak_ptr<ZunoGiftModel> weakModel = model;
  // Non-repeating, on the common run-loop mode; it holds the table and the model only weakly, plus
  // the raw address as its map key.
  rowTimers_[model.get()] = base::Timer::scheduled(
      kRowLife, false,
      [weakTable, weakModel, key = model.get()](base::Timer& timer) {
        auto table = weakTable.lock();
        if (!table)
          return;
        auto row = weakModel.lock();
        if (!row) {
          // With the model freed, its entry is erased only if it still holds this timer, so a
          // newer timer stored under a reused address is kept.
          auto it = table->rowTimers_.find(key);
          if (it != table->rowTimers_.end() && it->second.get() == &timer)
            table->rowTimers_.erase(it);
          return;
        }
        ZunoGiftCell* cell = table->cellShowing(row.get());
        // A showing cell ends the row through deleteCombo(); without one the row ends here at
        // once.
        if (cell)
          cell->deleteCombo();
        else
          table->comboEndWithCell(nullptr, row);
      },
      base::RunLoopMode::Common);
}

void ZunoGiftTableView::ensureRowTimer(const std::shared_ptr<ZunoGiftModel>& model) {
  // Leaves a running timer alone, unlike restartRowTimer().
  if (model && !rowTimers_.count(model.get()))
    restartRowTimer(model);
}

void ZunoGiftTableView::stopRowTimer(const ZunoGiftModel* model) {
  auto it = rowTimers_.find(model);
  if (it == rowTimers_.end())
    return;
  it->second->invalidate();
  rowTimers_.erase(it);
}
