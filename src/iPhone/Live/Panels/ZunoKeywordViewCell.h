#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row of the shield keyword list: a delete button ("live_keyword_delete") in front of the
// keyword, which wraps over as many lines as it needs (the row grows, 10 pt above and below the
// text). A tap on the delete button reports the text shown at that moment through
// `keywordCellBlock`; without a block the tap does nothing. Deleting is the panel's work.
class ZunoKeywordViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "REUSE_KEYWORD_CELL";

  explicit ZunoKeywordViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "ZunoKeywordViewCell"; }

  void updateCellContent(const std::string& keyword);
  void deleteBtnClick();

  std::function<void(const std::string&)> keywordCellBlock;
  std::shared_ptr<ui::Button> deleteBtn() const { return deleteBtn_.lock(); }
  std::shared_ptr<ui::Label> contentLbl() const { return contentLbl_.lock(); }

 private:
  void createCellContent();

  std::weak_ptr<ui::Button> deleteBtn_;
  std::weak_ptr<ui::Label> contentLbl_;
};
