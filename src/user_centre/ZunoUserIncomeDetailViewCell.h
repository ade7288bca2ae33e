#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The income screen's one row: this month's gold hamsters large in the middle under
// "当月金仓鼠", last month's small at the bottom right after "上月金仓鼠". Main thread only.
class ZunoUserIncomeDetailViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<ZunoUserIncomeDetailViewCell> make(std::string reuseIdentifier);
  explicit ZunoUserIncomeDetailViewCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserIncomeDetailViewCell"; }

  // Both figures as the server wrote them; shown as whole numbers with grouping.
  void updateCurrentHamster(const std::string& current, const std::string& last);
  std::shared_ptr<ui::Label> hamsterLbl() const { return hamsterLbl_; }
  std::shared_ptr<ui::Label> countLbl() const { return countLbl_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> titleLbl_;
  std::shared_ptr<ui::Label> hamsterLbl_;
  std::shared_ptr<ui::Label> countLbl_;
  std::shared_ptr<ui::Label> captionLbl_;
};
