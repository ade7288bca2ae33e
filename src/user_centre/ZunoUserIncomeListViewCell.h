#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "user_centre/ZunoHamsterModel.h"

// One income record: the date on the left, the description right-aligned on as many lines as
// it needs ("<br />" and "<br/>" become line breaks; other tags stay as they are). Main
// thread only.
class ZunoUserIncomeListViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<ZunoUserIncomeListViewCell> make(std::string reuseIdentifier);
  explicit ZunoUserIncomeListViewCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserIncomeListViewCell"; }

  // The description as shown.
  static std::string displayText(const std::string& desc);
  void updateCellContent(const ZunoHamsterModel& entry);
  std::shared_ptr<ui::Label> dateLbl() const { return dateLbl_; }
  std::shared_ptr<ui::Label> contentLbl() const { return contentLbl_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> dateLbl_;
  std::shared_ptr<ui::Label> contentLbl_;
};
