/*
 * A full-screen sheet view that serves as data source and delegate of its own table, with two
 * sections: the options, then cancel. make runs build after construction, because the callbacks
 * and table hookups take pointers from shared_from_this. showInView slides the panel up. Every
 * exit goes through hideView or hideViewWithIndex, which share the hiding_ flag and slideDown.
 */
#include "uikit/ZunoActionSheet.h"

#include <algorithm>

#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

gfx::FontPtr cellFont() {
  // The sheet's own face when installed, else the system font of the same size.
  if (auto font = gfx::Font::named("SinhalaSangamMN", 17))
    return font;
  return gfx::Font::systemFont(17);
}

}  // namespace

std::shared_ptr<ZunoActionSheet> ZunoActionSheet::make(ZunoActionSheetModel cancel,
                                                       std::vector<ZunoActionSheetModel> options) {
  auto sheet = std::make_shared<ZunoActionSheet>(std::move(cancel), std::move(options));
  sheet->build();
  return sheet;
}

ZunoActionSheet::ZunoActionSheet(ZunoActionSheetModel cancel,
                                 std::vector<ZunoActionSheetModel> options)
    : ui::View(ui::Screen::main().bounds()),
      titleArray_(std::move(options)),
      sheetCancelTitle_(std::move(cancel)) {}

void ZunoActionSheet::build() {
  // Held weakly so that the Escape handler does not keep the sheet alive.
  std::weak_ptr<ZunoActionSheet> weak =
      std::static_pointer_cast<ZunoActionSheet>(ui::View::shared_from_this());
  // Escape leaves the sheet as its cancel row does.
  setCancel(base::bindWeak(weak, [](ZunoActionSheet& self) { self.hideView(); }));
  // The order matters: the panel's frame uses tableHeight_, and the table takes its size from the
  // panel's bounds.
  checkTableHeight();
  createBackView();
  createContentView();
  createTableView();
  setTableSeparateInset();
}

void ZunoActionSheet::checkTableHeight() {
  const double screenHeight = ui::Screen::main().bounds().height();
  // For example, 3 options give (3 + 1) * 48 + 8 = 200, capped at the screen height; no options
  // give 56.
  const double wanted = static_cast<double>(titleArray_.size() + 1) * kRowHeight + kCancelGap;
  tableHeight_ = std::min(wanted, screenHeight);
}

void ZunoActionSheet::createBackView() {
  backView_ = std::make_shared<ui::ImageView>(bounds());
  backView_->setBackgroundColor(gfx::Color::rgb(51, 51, 51));
  backView_->setUserInteractionEnabled(true);
  // The backdrop starts transparent; showInView fades it to 0.6 and slideDown back to 0.
  backView_->setAlpha(0);
  std::weak_ptr<ZunoActionSheet> weak =
      std::static_pointer_cast<ZunoActionSheet>(ui::View::shared_from_this());
  // A tap on the darkened area closes the sheet the same way the cancel row does.
  backView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(weak, [](ZunoActionSheet& self, auto&) { self.tapGesture(); })));
  addSubview(backView_);
}

void ZunoActionSheet::createContentView() {
  const gfx::Rect s = ui::Screen::main().bounds();
  // The panel starts just below the bottom edge (y = screen height) and stays off screen until
  // showInView.
  contentView_ = std::make_shared<ui::View>(gfx::Rect(0, s.height(), s.width(), tableHeight_));
  addSubview(contentView_);
}

void ZunoActionSheet::createTableView() {
  tableView_ = std::make_shared<ui::TableView>(contentView_->bounds(), ui::TableViewStyle::Plain);
  // Flexible width and height keep the table matching the panel if the panel is resized.
  tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(gfx::Color::clearColor());
  tableView_->setScrollEnabled(false);
  tableView_->setMultipleTouchEnabled(false);
  // The strong pointer is used only to make the weak references the table holds.
  auto self = std::static_pointer_cast<ZunoActionSheet>(ui::View::shared_from_this());
  tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
  tableView_->setTableDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
  contentView_->addSubview(tableView_);
}

void ZunoActionSheet::setTableSeparateInset() {
  tableView_->setSeparatorInset(gfx::EdgeInsets{});
}

int64_t ZunoActionSheet::numberOfSections(ui::TableView&) {
  return 2;
}

int64_t ZunoActionSheet::numberOfRows(ui::TableView&, int64_t section) {
  if (section == 0)
    return static_cast<int64_t>(titleArray_.size());
  if (section == 1)
    return 1;
  return 0;
}

std::optional<double> ZunoActionSheet::heightForRow(ui::TableView&, ui::IndexPath) {
  return kRowHeight;
}

std::optional<double> ZunoActionSheet::heightForHeader(ui::TableView&, int64_t section) {
  // Section 1's header is the 8-point grey gap above the cancel row; section 0 gets an effectively
  // zero height.
  return section == 1 ? kCancelGap : 0.00001;
}

std::shared_ptr<ui::View> ZunoActionSheet::viewForHeader(ui::TableView&, int64_t section) {
  if (section != 1)
    return nullptr;
  auto gap =
      std::make_shared<ui::View>(gfx::Rect(0, 0, ui::Screen::main().bounds().width(), kCancelGap));
  gap->setBackgroundColor(gfx::Color::rgb(223, 224, 225));
  return gap;
}

std::optional<double> ZunoActionSheet::heightForFooter(ui::TableView&, int64_t) {
  return 0.0001;
}

std::shared_ptr<ui::TableViewCell> ZunoActionSheet::cellForRow(ui::TableView& table,
                                                               ui::IndexPath indexPath) {
  return drawSheetCellInTableView(table, indexPath);
}

std::shared_ptr<ui::TableViewCell> ZunoActionSheet::drawSheetCellInTableView(
    ui::TableView& table,
    ui::IndexPath indexPath) {
  // Cells are reused, so every shown property is set again on each call.
  auto cell = table.dequeueReusableCell(kCellIdentifier, indexPath);
  cell->setBackgroundColor(gfx::Color::whiteColor());
  auto label = cell->textLabel();
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setFont(cellFont());
  // Any row outside the option range, including section 1's row, shows the cancel title; a missing
  // colour defaults to black.
  if (indexPath.section == 0 && indexPath.row >= 0 &&
      indexPath.row < static_cast<int64_t>(titleArray_.size())) {
    const auto& model = titleArray_[static_cast<size_t>(indexPath.row)];
    label->setText(model.optionTitle);
    label->setTextColor(model.optionColor.value_or(gfx::Color::blackColor()));
  } else {
    label->setText(sheetCancelTitle_.cancelTitle);
    label->setTextColor(sheetCancelTitle_.cancelColor.value_or(gfx::Color::blackColor()));
  }
  return cell;
}

void ZunoActionSheet::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath) {
  cell.setSeparatorInset(gfx::EdgeInsets{});
}

void ZunoActionSheet::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // The row is deselected at once so that it does not stay highlighted while the sheet slides
  // away.
  table.deselectRow(indexPath, false);
  if (indexPath.section == 0) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(titleArray_.size()))
      return;
    // Disabled or out-of-range options are ignored and leave the sheet open for another choice.
    if (titleArray_[static_cast<size_t>(indexPath.row)].isDisabled)
      return;
    hideViewWithIndex(indexPath);
  } else if (indexPath.section == 1) {
    hideView();
  }
}

void ZunoActionSheet::showInView() {
  // The sheet goes on the first window; with no windows, nothing is shown.
  auto windows = ui::Application::shared().windows();
  if (windows.empty())
    return;
  windows.front()->addSubview(ui::View::shared_from_this());
  const gfx::Rect s = ui::Screen::main().bounds();
  // Members are copied into locals so the animation block captures them rather than this.
  auto content = contentView_;
  auto back = backView_;
  const double height = tableHeight_;
  ui::View::animate(kAnimationDuration, 0, ui::AnimationOptions::LayoutSubviews,
                    [content, back, s, height] {
                      // For example, a screen 800 high and a table 200 high end with the panel at
                      // y 600.
                      content->setFrame({0, s.height() - height, s.width(), height});
                      back->setAlpha(0.6);
                    });
}

void ZunoActionSheet::slideDown(std::function<void()> after) {
  // The completion holds the sheet strongly so it lives until it is removed, even if no one else
  // keeps it.
  auto self = std::static_pointer_cast<ZunoActionSheet>(ui::View::shared_from_this());
  const gfx::Rect s = ui::Screen::main().bounds();
  auto content = contentView_;
  auto back = backView_;
  const double height = tableHeight_;
  ui::View::animate(
      kAnimationDuration, 0, ui::AnimationOptions::LayoutSubviews,
      [content, back, s, height] {
        back->setAlpha(0);
        content->setFrame({0, s.height(), s.width(), height});
      },
      [self, after](bool) {
        self->removeFromSuperview();
        if (after)
          after();
      });
}

void ZunoActionSheet::hideView() {
  if (hiding_)
    return;
  // The flag is set before the slide and never cleared, so later choices during the slide or
  // afterwards are ignored.
  hiding_ = true;
  slideDown(nullptr);
}

void ZunoActionSheet::hideViewWithIndex(ui::IndexPath indexPath) {
  if (hiding_)
    return;
  hiding_ = true;
  std::weak_ptr<ZunoActionSheet> weak =
      std::static_pointer_cast<ZunoActionSheet>(ui::View::shared_from_this());
  // The delegate is told only in the completion, after the sheet has left its superview;
  // slideDown's strong capture keeps the lock working at that point.
  slideDown([weak, indexPath] {
    auto self = weak.lock();
    if (!self || indexPath.section != 0)
      return;
    if (auto delegate = self->delegate())
      delegate->optionSheet(*self, static_cast<uint64_t>(indexPath.row));
  });
}

void ZunoActionSheet::tapGesture() {
  hideView();
}
