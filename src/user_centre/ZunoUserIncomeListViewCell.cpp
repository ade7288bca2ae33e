/*
 * Fills one income row. It puts the record's date on the left and its description, with the two
 * spellings of the br tag turned into newlines, in the right half.
 */
#include "user_centre/ZunoUserIncomeListViewCell.h"

#include "user_centre/ZunoUserInfoKit.h"

namespace {
// Each search resumes after the inserted text, so a replacement that contains `from` is never
// scanned again. Example: "a<br />b<br />" becomes "a\nb\n".
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}
}  // namespace

std::shared_ptr<ZunoUserIncomeListViewCell> ZunoUserIncomeListViewCell::make(
    std::string reuseIdentifier) {
  return std::make_shared<ZunoUserIncomeListViewCell>(std::move(reuseIdentifier));
}

ZunoUserIncomeListViewCell::ZunoUserIncomeListViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  const gfx::Color grey = gfx::Color::rgb(94, 101, 112);
  dateLbl_ = ZunoUserInfoKit::label(14, grey);
  dateLbl_->setNumberOfLines(1);
  contentLbl_ = ZunoUserInfoKit::label(14, grey, gfx::TextAlignment::Right);
  contentLbl_->setNumberOfLines(0);
  contentView()->addSubview(dateLbl_);
  contentView()->addSubview(contentLbl_);
}

std::string ZunoUserIncomeListViewCell::displayText(const std::string& desc) {
  std::string text = desc;
  replaceAll(text, "<br />", "\n");
  replaceAll(text, "<br/>", "\n");
  return text;
}

void ZunoUserIncomeListViewCell::updateCellContent(const ZunoHamsterModel& entry) {
  dateLbl_->setText(entry.md);
  contentLbl_->setText(displayText(entry.desc));
}

// With a content width of 320, the date gets {20, centred, 160, 14} and the description gets {145,
// 0, 160, full height}, so it ends 15 points before the right edge.
void ZunoUserIncomeListViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto b = contentView()->bounds();
  dateLbl_->setFrame({20, (b.height() - 14) / 2, b.width() / 2, 14});
  contentLbl_->setFrame({b.width() / 2 - 15, 0, b.width() / 2, b.height()});
}
