/*
 * Builds the shared ranking page on load: a table filling the view and a placeholder over it,
 * refreshed after setup and after each reply. The table holds the page weakly, as data source, as
 * delegate and inside its cell factory; each subclass supplies the cells, their filling and the
 * request.
 */
#include "tab_panel/ZunoLiveRankPage.h"

#include "platform/base/SequenceChecker.h"
#include "service/ZunoReportManager.h"

void ZunoLiveRankPage::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoLiveTabBaseViewController::viewDidLoad();
  // setupUI runs before sendRequest so the table and placeholder exist before any reply reaches
  // resultArrived.
  setupUI();
  sendRequest();
  ZunoReportManager::sendCustomReportWithEid(base::Value(showEventId()), base::Value(""));
}

void ZunoLiveRankPage::setupUI() {
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  auto self = std::dynamic_pointer_cast<ZunoLiveRankPage>(shared_from_this());
  tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
  tableView_->setTableDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
  std::weak_ptr<ZunoLiveRankPage> weak = self;
  // Once the page is gone the factory still answers, with a plain cell, so the table always gets
  // one.
  tableView_->registerCell(kCellIdentifier, [weak](const std::string& identifier) {
    auto page = weak.lock();
    return page ? page->makeCell(identifier) : std::make_shared<ui::TableViewCell>();
  });
  tableView_->setRowHeight(kRowHeight);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(gfx::Color::clearColor());
  tableView_->setShowsVerticalScrollIndicator(false);
  view()->addSubview(tableView_);
  placeholder_ = ZunoEmptyTablePlaceholder::make();
  placeholder_->setFrame(view()->bounds());
  placeholder_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(placeholder_);
  reloadPlaceholder();
}

// Rank 3 marks only row 2; rank 0, 11 or any rank not equal to row + 1 marks no row.
bool ZunoLiveRankPage::isOwnPlace(int64_t rank, int64_t row) {
  return rank >= 1 && rank <= 10 && rank == row + 1;
}

std::shared_ptr<ui::TableViewCell> ZunoLiveRankPage::cellForRow(ui::TableView& table,
                                                                ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  cell->setBackgroundColor(gfx::Color::clearColor());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  fillCell(*cell, indexPath.row);
  return cell;
}

void ZunoLiveRankPage::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, true);
}

void ZunoLiveRankPage::resultArrived() {
  // The table is reloaded first so the placeholder is judged against the new rows.
  tableView_->reloadData();
  reloadPlaceholder();
}

void ZunoLiveRankPage::reloadPlaceholder() {
  placeholder_->reload(*tableView_, ZunoEmptyTablePlaceholder::imageNameForScreen(),
                       placeholderText());
}
