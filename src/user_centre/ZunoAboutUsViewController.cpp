/*
 * Builds a table page with two sections and routes row taps. Section 0 has one row, and section 1
 * has as many rows as aboutUsSectonTwoType() returns; the titles come from ZunoUserCenterDefaults.
 * didSelectRow sends section 0 row 0 to a pushed ZunoLicenceViewController, section 1 row 0 to
 * storeURL(), and section 1 row 1 to a pushed ZunoFeedBackViewController. Other rows are only
 * deselected.
 */
#include "user_centre/ZunoAboutUsViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/ui/NavigationController.h"
#include "user_centre/ZunoFeedBackViewController.h"
#include "user_centre/ZunoLicenceViewController.h"
#include "user_centre/ZunoUserCenterDefaults.h"
#include "user_centre/ZunoUserHelpViewCell.h"
#include "user_centre/ZunoUserInfoKit.h"

std::string ZunoAboutUsViewController::storeURL() {
  return CASTNOVA_STORE_APP_URL;
}

void ZunoAboutUsViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  // Laid out below the bar, as the phone insets a page's scrolling content.
  setEdgesForExtendedLayout(0);
  view()->setBackgroundColor(gfx::Color::rgb(241, 239, 248));
  setTitle("关于我们");
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(gfx::Color::clearColor());
  // shared_from_this needs the controller to be owned by a shared_ptr already when its view loads.
  auto self = std::static_pointer_cast<ZunoAboutUsViewController>(shared_from_this());
  tableView_->setDataSource(self);
  tableView_->setTableDelegate(self);
  tableView_->setMultipleTouchEnabled(false);
  view()->addSubview(tableView_);
}

void ZunoAboutUsViewController::openHTML(const std::string& url) {
  ZunoUserInfoKit::openLink(url, "无法打开链接", true);
}

void ZunoAboutUsViewController::gotoNextVc(std::shared_ptr<ui::ViewController> next) {
  // Without a navigation controller the push is skipped.
  if (auto nav = navigationController())
    nav->pushViewController(std::move(next), true);
}

int64_t ZunoAboutUsViewController::numberOfSections(ui::TableView&) {
  return 2;
}

int64_t ZunoAboutUsViewController::numberOfRows(ui::TableView&, int64_t section) {
  return section == 0 ? 1
                      : static_cast<int64_t>(ZunoUserCenterDefaults::aboutUsSectonTwoType().size());
}

std::shared_ptr<ui::TableViewCell> ZunoAboutUsViewController::cellForRow(ui::TableView& table,
                                                                         ui::IndexPath indexPath) {
  auto cell =
      std::dynamic_pointer_cast<ZunoUserHelpViewCell>(table.dequeueReusableCell(kCellIdentifier));
  if (!cell)
    cell = ZunoUserHelpViewCell::make(kCellIdentifier);
  if (indexPath.section == 0) {
    cell->updateCellTitle(ZunoUserCenterDefaults::aboutUsSectionOneType());
  } else {
    // The list is fetched again and the row is checked against its size, so a row past the end
    // leaves the title untouched.
    auto titles = ZunoUserCenterDefaults::aboutUsSectonTwoType();
    if (static_cast<size_t>(indexPath.row) < titles.size())
      cell->updateCellTitle(titles[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

std::optional<double> ZunoAboutUsViewController::heightForRow(ui::TableView&, ui::IndexPath) {
  return 60.0;
}

std::optional<double> ZunoAboutUsViewController::heightForHeader(ui::TableView&, int64_t section) {
  // A height of 0.00001 gives practically no header for section 0, and section 1 gets a 10-point
  // gap filled by the clear header view.
  return section == 0 ? 0.00001 : 10.0;
}

std::optional<double> ZunoAboutUsViewController::heightForFooter(ui::TableView&, int64_t) {
  return 0.00001;
}

std::shared_ptr<ui::View> ZunoAboutUsViewController::viewForHeader(ui::TableView&, int64_t) {
  auto header = ui::View::make();
  header->setBackgroundColor(gfx::Color::clearColor());
  return header;
}

void ZunoAboutUsViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // The row is deselected first, with animation, so it does not stay highlighted.
  table.deselectRow(indexPath, true);
  if (indexPath.section == 0 && indexPath.row == 0)
    gotoNextVc(std::make_shared<ZunoLicenceViewController>());
  else if (indexPath.section == 1 && indexPath.row == 0)
    openHTML(storeURL());
  else if (indexPath.section == 1 && indexPath.row == 1)
    gotoNextVc(std::make_shared<ZunoFeedBackViewController>());
}
