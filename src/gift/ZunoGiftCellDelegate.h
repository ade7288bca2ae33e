#pragma once

#include <memory>

class ZunoGiftCell;
class ZunoGiftModel;

// What a gift row's cell asks of its table. A row's 5 s timer belongs to the row's model, not
// to the cell showing it (cells are reused for other rows), so the table keeps the timers.
class ZunoGiftCellDelegate {
 public:
  virtual ~ZunoGiftCellDelegate() = default;
  // A row's timer ended; `cell` is the cell showing the row, or null when none does. The model
  // comes by value: removing the row may free the cell, and with it the cell's own pointer.
  virtual void comboEndWithCell(ZunoGiftCell* cell, std::shared_ptr<ZunoGiftModel> model) = 0;
  // (Re)starts the row's 5 s timer, stopping its running one first.
  virtual void restartRowTimer(const std::shared_ptr<ZunoGiftModel>& /*model*/) {}
  // Starts the row's timer only when none runs (a cell showing the row again).
  virtual void ensureRowTimer(const std::shared_ptr<ZunoGiftModel>& /*model*/) {}
  virtual void stopRowTimer(const ZunoGiftModel* /*model*/) {}
};
