#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "user_centre/ZunoUserIncomeListModel.h"
#include "user_centre/ZunoUserIncomeListMonthView.h"
#include "user_centre/ZunoUserIncomeListTableView.h"

// The monthly income records ("mhand/Assistant/incomeList"). The first request asks for no
// month: the server answers with its default month (whose label titles the month button) and
// the months it offers. The month button opens and closes the drop-down; a choice titles the
// button at once and asks for that month. Only the answer to the latest request is shown, so
// a slow earlier month cannot overwrite a later choice. The info button closes the drop-down
// and explains the records. Main thread only.
class ZunoUserIncomeListViewController : public ui::ViewController {
 public:
  static constexpr const char* kInfoText =
      "收益详情仅能查询3个月内的数据\n收益按天结算，当天收益在次日才能查询";

  ZunoUserIncomeListViewController() = default;
  // Entries kept of each list of a reply (the month's income rows, the months to choose from),
  // the rest dropped while the reply is read: a month's rows are its days' few entries each.
  static constexpr size_t kMaxIncomeEntries = 500;
  std::string className() const override { return "ZunoUserIncomeListViewController"; }

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  void requestUserIncomeListInMonth(const std::string& month);
  void setLeftItemInsetsWithTitle(const std::string& title);
  void leftItemClick();
  void rightItemClick();
  void backItemClick();

  std::shared_ptr<ZunoUserIncomeListTableView> tableView() const { return tableView_.lock(); }
  // The drop-down while it is open (it removes itself on a choice or a tap outside).
  std::shared_ptr<ZunoUserIncomeListMonthView> monthView() const {
    auto month = monthView_.lock();
    return month && month->superview() ? month : nullptr;
  }
  std::shared_ptr<ZunoUserIncomeListModel> incomeList() const { return incomeList_; }
  std::shared_ptr<ui::Button> leftBtn() const { return leftBtn_.lock(); }

 private:
  std::shared_ptr<ZunoUserIncomeListViewController> self();
  void closeMonthView();
  void showIncomeList(std::shared_ptr<ZunoUserIncomeListModel> list, bool titleFromReply);

  std::weak_ptr<ZunoUserIncomeListTableView> tableView_;
  std::weak_ptr<ZunoUserIncomeListMonthView> monthView_;
  std::shared_ptr<ZunoUserIncomeListModel> incomeList_;
  std::weak_ptr<ui::Button> leftBtn_;
  uint64_t requestGeneration_ = 0;
};
