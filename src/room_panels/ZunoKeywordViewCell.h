#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row of the room's blocked-keyword list: a delete button in front of the keyword, which
// wraps onto as many lines as it needs (the row grows, 10 points above and below the text). A
// tap on the delete button reports the text shown at that moment through keywordCellBlock;
// deleting on the server is the panel's work. Main thread only.
class ZunoKeywordViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "REUSE_KEYWORD_CELL";
  using Block = std::function<void(const std::string& keyword)>;

  static std::shared_ptr<ZunoKeywordViewCell> make(std::string reuseIdentifier = kReuseIdentifier);
  explicit ZunoKeywordViewCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoKeywordViewCell"; }

  void updateCellContent(const std::string& keyword);
  void deleteBtnClick();
  void setKeywordCellBlock(Block block) { keywordCellBlock_ = std::move(block); }

  std::shared_ptr<ui::Button> deleteBtn() const { return deleteBtn_.lock(); }
  std::shared_ptr<ui::Label> contentLbl() const { return contentLbl_.lock(); }

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;

 private:
  void createCellContent();

  Block keywordCellBlock_;
  std::weak_ptr<ui::Button> deleteBtn_;
  std::weak_ptr<ui::Label> contentLbl_;
};
