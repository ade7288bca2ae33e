#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "user_centre/ZunoMonthModel.h"

// The month drop-down of the income records: a list of months 65 points wide, 40 a row,
// hanging under the month button over a clear catcher that fills the screen. Longer lists stop
// at the bottom of the view and scroll. A choice or a tap outside the list removes the view;
// a choice also calls incomeMonthBlock. Main thread only.
class ZunoUserIncomeListMonthView : public ui::View,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "MONTH_REUSE_ID";
  static constexpr double kRowHeight = 40;
  static constexpr double kWidth = 65;

  static std::shared_ptr<ZunoUserIncomeListMonthView> make(
      std::vector<std::shared_ptr<ZunoMonthModel>> titles,
      std::weak_ptr<ui::View> referView);
  ZunoUserIncomeListMonthView() = default;
  std::string className() const override { return "ZunoUserIncomeListMonthView"; }

  void setIncomeMonthBlock(std::function<void(const ZunoMonthModel&)> block) {
    incomeMonthBlock_ = std::move(block);
  }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }
  const std::vector<std::shared_ptr<ZunoMonthModel>>& titlesArray() const { return titlesArray_; }
  void tapView();

  void layoutSubviews() override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 private:
  std::shared_ptr<ui::View> catcher_;
  std::shared_ptr<ui::TableView> tableView_;
  std::weak_ptr<ui::View> referView_;
  std::vector<std::shared_ptr<ZunoMonthModel>> titlesArray_;
  std::function<void(const ZunoMonthModel&)> incomeMonthBlock_;
};
