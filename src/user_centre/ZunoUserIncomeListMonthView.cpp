/*
 * Drops a list of months below a reference view and folds itself away on a tap beside the list, on
 * Escape or on a choice. make() keeps the non-null months, wires a full-size tap catcher behind a
 * plain table, and makes the view both data source and delegate of that table. layoutSubviews
 * centres the table under the reference view. A selected month is handed to incomeMonthBlock_
 * before the view removes itself.
 */
#include "user_centre/ZunoUserIncomeListMonthView.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoUserIncomeListMonthView> ZunoUserIncomeListMonthView::make(
    std::vector<std::shared_ptr<ZunoMonthModel>> titles,
    std::weak_ptr<ui::View> referView) {
  auto view = std::make_shared<ZunoUserIncomeListMonthView>();
  // shared_from_this works here because make_shared has already produced an owner.
  auto self = std::static_pointer_cast<ZunoUserIncomeListMonthView>(view->shared_from_this());
  // Null entries are dropped, so row indices count only real months.
  for (auto& title : titles)
    if (title)
      view->titlesArray_.push_back(std::move(title));
  view->referView_ = std::move(referView);
  // Escape folds the list up as a tap beside it does; the page under it stays.
  view->setCancel(base::bindWeak(self, [](ZunoUserIncomeListMonthView& v) { v.tapView(); }));
  // The catcher lies under the table and fills the view, so any tap outside the list's rows folds
  // the list.
  view->catcher_ = ui::View::make();
  view->catcher_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
      self, [](ZunoUserIncomeListMonthView& v, ui::GestureRecognizer&) { v.tapView(); })));
  view->addSubview(view->catcher_);
  view->tableView_ = std::make_shared<ui::TableView>(gfx::Rect{}, ui::TableViewStyle::Plain);
  view->tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  view->tableView_->setDataSource(self);
  view->tableView_->setTableDelegate(self);
  view->addSubview(view->tableView_);
  return view;
}

void ZunoUserIncomeListMonthView::layoutSubviews() {
  ui::View::layoutSubviews();
  auto b = bounds();
  catcher_->setFrame(b);
  // The reference centre is converted into window coordinates; without a reference view, the
  // screen's middle is used.
  double referX = ui::Screen::main().bounds().size.width / 2;
  if (auto refer = referView_.lock())
    referX = refer->convertPointTo(refer->bounds().center(), nullptr).x;
  // The table's centre is shifted from the view's middle by as much as the reference centre is off
  // the screen's middle. For example, with a 375-point screen and view and a reference centred at
  // 300, the centre is 187.5 + 112.5 = 300.
  double centreX = b.width() / 2 + (referX - ui::Screen::main().bounds().size.width / 2);
  double wanted = kRowHeight * static_cast<double>(titlesArray_.size());
  // A long list stops at the bottom and scrolls instead of running off the screen.
  double height = std::min(wanted, std::max(0.0, b.height()));
  tableView_->setFrame({centreX - kWidth / 2, 0, kWidth, height});
  // Scrolling is on only when the rows need more height than the view gives.
  tableView_->setScrollEnabled(wanted > height);
}

void ZunoUserIncomeListMonthView::tapView() {
  removeFromSuperview();
}

int64_t ZunoUserIncomeListMonthView::numberOfRows(ui::TableView&, int64_t) {
  return static_cast<int64_t>(titlesArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZunoUserIncomeListMonthView::cellForRow(
    ui::TableView& table,
    ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (!cell)
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  // The subviews are copied before being removed, because removal changes the list being walked.
  // Clearing them keeps a reused cell from stacking labels.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>(content->subviews()))
    view->removeFromSuperview();
  auto label = ZunoUserInfoKit::label(17, gfx::Color::whiteColor(), gfx::TextAlignment::Center,
                                      titlesArray_[static_cast<size_t>(indexPath.row)]->m);
  label->setBackgroundColor(gfx::Color::rgb(0, 161, 228));
  label->setFrame(content->bounds());
  label->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  content->addSubview(label);
  return cell;
}

std::optional<double> ZunoUserIncomeListMonthView::heightForRow(ui::TableView&, ui::IndexPath) {
  return kRowHeight;
}

void ZunoUserIncomeListMonthView::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  BASE_DCHECK_MAIN_THREAD();
  table.deselectRow(indexPath, false);
  // The strong reference keeps this view alive through the block and its own removal, since the
  // superview may hold the last owner.
  auto keep = shared_from_this();
  // The callback runs only if it is set and the row is within the list; the list folds up either
  // way.
  if (incomeMonthBlock_ && static_cast<size_t>(indexPath.row) < titlesArray_.size())
    incomeMonthBlock_(*titlesArray_[static_cast<size_t>(indexPath.row)]);
  removeFromSuperview();
}
