/*
 * Declares the income-record table: the reuse identifier its cells share, the placeholder text,
 * the row list, and a weak handle to the placeholder that updateIncomeTable creates and removes.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "user_centre/ZunoHamsterModel.h"

// The income records of one month, 60 points a row (85 the last), with the placeholder
// "没有收益呢，在加把劲吧~" while a month has none. Main thread only.
class ZunoUserIncomeListTableView : public ui::TableView,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "REUSE_INCOMELIST_IDENTITY";
  // Shown by the placeholder label whenever the current month's list is empty.
  static constexpr const char* kEmptyText = "没有收益呢，在加把劲吧~";

  // The only way to get a table that feeds itself; a table built with the bare constructor has no
  // data source.
  static std::shared_ptr<ZunoUserIncomeListTableView> make();
  ZunoUserIncomeListTableView();
  std::string className() const override { return "ZunoUserIncomeListTableView"; }

  // Replaces the shown rows; must run on the main thread.
  void updateIncomeTable(const std::vector<std::shared_ptr<ZunoHamsterModel>>& entries);
  const std::vector<std::shared_ptr<ZunoHamsterModel>>& incomeListArray() const {
    return incomeListArray_;
  }
  // Null while rows are shown, and also once the placeholder has left the view hierarchy.
  std::shared_ptr<ui::View> emptyView() const { return emptyView_.lock(); }

  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  void willDisplayCell(ui::TableView& table,
                       ui::TableViewCell& cell,
                       ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 private:
  void createEmptyView();

  // Holds no null entries; row i shows entry i.
  std::vector<std::shared_ptr<ZunoHamsterModel>> incomeListArray_;
  // Weak, because the placeholder is owned as a subview.
  std::weak_ptr<ui::View> emptyView_;
};
