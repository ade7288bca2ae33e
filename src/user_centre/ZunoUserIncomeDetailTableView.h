#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "user_centre/ParallaxHeaderView.h"
#include "user_centre/ZunoUserIncomeDetailModel.h"

// Hears how far the income table has scrolled, as a fraction of the header's height less the
// bar.
class ZunoUserIncomeDetailTableViewDelegate {
 public:
  virtual ~ZunoUserIncomeDetailTableViewDelegate() = default;
  virtual void tableViewDidScrollWithAlpha(double fraction) = 0;
};

// The income screen's table: the stretchy header with the seashell balance, one row with the
// gold hamsters and the rules in the footer. It asks "mhand/Assistant/income" once, when it is
// made (the HUD says "正在加载" meanwhile, over the whole window, so that nothing leaves the page
// under it); a failure shows the server's message and keeps the figures. Main thread only.
class ZunoUserIncomeDetailTableView : public ui::TableView,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "REUSE_INCOME_IDENTITY";
  static constexpr double kFooterHeight = 155;

  static std::shared_ptr<ZunoUserIncomeDetailTableView> make();
  ZunoUserIncomeDetailTableView();
  std::string className() const override { return "ZunoUserIncomeDetailTableView"; }

  // A design height on this screen: taller screens (factor height / 667, or / 375 when wider
  // than high) scale it; smaller ones keep it.
  static double scaledHeight(double designHeight);
  // The scroll fraction for an offset; a window too small for the header counts any scroll as
  // complete.
  static double scrollFraction(double offsetY);

  void setIncomeDetailTableDelegate(std::weak_ptr<ZunoUserIncomeDetailTableViewDelegate> d) {
    incomeDetailTableDelegate_ = std::move(d);
  }
  void requestUserTotalIncome();

  std::shared_ptr<ParallaxHeaderView> headerView() const { return headerView_.lock(); }
  std::shared_ptr<ui::Label> shellLbl() const { return shellLbl_.lock(); }
  std::shared_ptr<ZunoUserIncomeDetailModel> incomeDetailModel() const {
    return incomeDetailModel_;
  }

  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& table, int64_t section) override;
  void willDisplayCell(ui::TableView& table,
                       ui::TableViewCell& cell,
                       ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  void build();

  std::weak_ptr<ZunoUserIncomeDetailTableViewDelegate> incomeDetailTableDelegate_;
  std::weak_ptr<ParallaxHeaderView> headerView_;
  std::weak_ptr<ui::Label> shellLbl_;
  std::shared_ptr<ZunoUserIncomeDetailModel> incomeDetailModel_;
};
