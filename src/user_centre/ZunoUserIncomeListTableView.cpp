/*
 * Shows one month's income records in a table that acts as its own data source and delegate.
 * updateIncomeTable drops null entries, keeps the rest in incomeListArray_, and reloads. Whenever
 * that list is empty it puts a placeholder view, a picture and a one-line label, over the table.
 * The table does not own the placeholder: the view hierarchy keeps it, and emptyView_ only refers
 * to it. Once rows arrive the placeholder is removed.
 */
#include "user_centre/ZunoUserIncomeListTableView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "user_centre/ZunoUserIncomeListViewCell.h"
#include "user_centre/ZunoUserInfoKit.h"

// The table can only pass itself as its own data source and delegate here, not in the constructor,
// because shared_from_this needs a shared_ptr that already owns the object; build it with make, or
// it shows no rows.
std::shared_ptr<ZunoUserIncomeListTableView> ZunoUserIncomeListTableView::make() {
  auto table = std::make_shared<ZunoUserIncomeListTableView>();
  table->setDataSource(
      std::static_pointer_cast<ZunoUserIncomeListTableView>(table->shared_from_this()));
  table->setTableDelegate(
      std::static_pointer_cast<ZunoUserIncomeListTableView>(table->shared_from_this()));
  return table;
}

ZunoUserIncomeListTableView::ZunoUserIncomeListTableView()
    : ui::TableView({}, ui::TableViewStyle::Grouped) {
  // One touch at a time, and separators run edge to edge.
  setMultipleTouchEnabled(false);
  setSeparatorInset(gfx::EdgeInsets{});
}

void ZunoUserIncomeListTableView::updateIncomeTable(
    const std::vector<std::shared_ptr<ZunoHamsterModel>>& entries) {
  BASE_DCHECK_MAIN_THREAD();
  incomeListArray_.clear();
  // Null entries are dropped here, so cellForRow can dereference every stored entry.
  for (const auto& entry : entries)
    if (entry)
      incomeListArray_.push_back(entry);
  reloadData();
  // A placeholder is only created while none is attached, so repeated empty updates never stack a
  // second one.
  if (!incomeListArray_.empty()) {
    if (auto empty = emptyView())
      empty->removeFromSuperview();
    emptyView_.reset();
  } else if (!emptyView()) {
    createEmptyView();
  }
}

// The placeholder is as large as the table's current bounds and resizes with it. The picture is
// centred 50 points above the middle, and the label sits 20 points under the picture. Example:
// bounds 320 x 480 with a 100 x 80 picture gives the picture {110, 150, 100, 80} and the label {0,
// 250, 320, 20}.
void ZunoUserIncomeListTableView::createEmptyView() {
  auto empty = ui::View::make(bounds());
  empty->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  auto image = std::make_shared<ui::ImageView>(
      gfx::Image::named("live_empty_tip", ui::Screen::main().scale()));
  // A missing picture counts as zero size, so the label still lands 20 points under the centre
  // line.
  gfx::Size size = image->image() ? image->image()->size() : gfx::Size{};
  auto b = empty->bounds();
  double centreY = b.height() / 2 - 50;
  image->setFrame(
      {(b.width() - size.width) / 2, centreY - size.height / 2, size.width, size.height});
  empty->addSubview(image);
  auto label = ZunoUserInfoKit::label(16, gfx::Color::rgb(108, 124, 128),
                                      gfx::TextAlignment::Center, kEmptyText);
  label->setNumberOfLines(1);
  label->setFrame({0, image->frame().maxY() + 20, b.width(), 20});
  empty->addSubview(label);
  addSubview(empty);
  emptyView_ = empty;
}

int64_t ZunoUserIncomeListTableView::numberOfRows(ui::TableView&, int64_t) {
  return static_cast<int64_t>(incomeListArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZunoUserIncomeListTableView::cellForRow(
    ui::TableView&,
    ui::IndexPath indexPath) {
  // If the reused cell is not an income cell, the cast yields null and a fresh cell is made.
  auto cell =
      std::dynamic_pointer_cast<ZunoUserIncomeListViewCell>(dequeueReusableCell(kCellIdentifier));
  if (!cell)
    cell = ZunoUserIncomeListViewCell::make(kCellIdentifier);
  // An out-of-range row keeps whatever text the reused cell had.
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < incomeListArray_.size())
    cell->updateCellContent(*incomeListArray_[static_cast<size_t>(indexPath.row)]);
  return cell;
}

std::optional<double> ZunoUserIncomeListTableView::heightForRow(ui::TableView&,
                                                                ui::IndexPath indexPath) {
  // The last row is taller. With 3 entries, rows 0 and 1 get 60 points and row 2 gets 85.
  return static_cast<size_t>(indexPath.row) + 1 == incomeListArray_.size() ? 85.0 : 60.0;
}

std::optional<double> ZunoUserIncomeListTableView::heightForHeader(ui::TableView&, int64_t) {
  // Headers and footers take 0.0001 points, so no gap shows between the grouped sections and the
  // rows.
  return 0.0001;
}

std::optional<double> ZunoUserIncomeListTableView::heightForFooter(ui::TableView&, int64_t) {
  return 0.0001;
}

void ZunoUserIncomeListTableView::willDisplayCell(ui::TableView&,
                                                  ui::TableViewCell& cell,
                                                  ui::IndexPath) {
  cell.setSeparatorInset({});
}

void ZunoUserIncomeListTableView::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  // A tap only flashes the row: it is deselected, animated, and nothing else happens.
  deselectRow(indexPath, true);
}
