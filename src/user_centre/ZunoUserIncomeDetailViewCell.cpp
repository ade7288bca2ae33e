/*
 * Shows this month's and last month's hamster figures in one row. The constructor makes all four
 * labels with placeholder text, updateCurrentHamster writes the two formatted figures, and
 * layoutSubviews then places the labels from the content bounds. The small count's width follows
 * its text, which is why an update requests a new layout.
 */
#include "user_centre/ZunoUserIncomeDetailViewCell.h"

#include "uikit/ZunoCommonMethods.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoUserIncomeDetailViewCell> ZunoUserIncomeDetailViewCell::make(
    std::string reuseIdentifier) {
  return std::make_shared<ZunoUserIncomeDetailViewCell>(std::move(reuseIdentifier));
}

ZunoUserIncomeDetailViewCell::ZunoUserIncomeDetailViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  // A tap leaves no highlight on this row.
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  titleLbl_ = ZunoUserInfoKit::label(15, gfx::Color::rgb(158, 160, 178), gfx::TextAlignment::Left,
                                     "当月金仓鼠");
  hamsterLbl_ =
      ZunoUserInfoKit::label(38, gfx::Color::rgb(37, 204, 238), gfx::TextAlignment::Center, "0");
  countLbl_ =
      ZunoUserInfoKit::label(16, gfx::Color::rgb(148, 160, 178), gfx::TextAlignment::Right, "0");
  captionLbl_ = ZunoUserInfoKit::label(11, gfx::Color::rgb(148, 160, 178),
                                       gfx::TextAlignment::Right, "上月金仓鼠");
  for (const auto& label : {titleLbl_, hamsterLbl_, countLbl_, captionLbl_})
    contentView()->addSubview(label);
}

void ZunoUserIncomeDetailViewCell::updateCurrentHamster(const std::string& current,
                                                        const std::string& last) {
  hamsterLbl_->setText(ZunoCommonMethods::numberFormater(base::Value(current)));
  countLbl_->setText(ZunoCommonMethods::numberFormater(base::Value(last)));
  // The count's width depends on its new text, so the frames must be recomputed.
  setNeedsLayout();
}

void ZunoUserIncomeDetailViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto b = contentView()->bounds();
  double third = ZunoUserInfoKit::shorterScreenSide() / 3;
  titleLbl_->setFrame({42, 22, third, 15});
  // The big figure is centred vertically on the row, using a 38-point design height.
  hamsterLbl_->setFrame(
      {0, (b.height() - 38) / 2, b.width(), ZunoUserInfoKit::figureHeight(*hamsterLbl_, 38)});
  // The count is sized to its text, set 15 points from the right edge, with its top 35 points
  // above the bottom.
  double w = countLbl_->sizeThatFits({b.width(), 15}).width;
  countLbl_->setFrame(
      {b.width() - 15 - w, b.height() - 20 - 15, w, ZunoUserInfoKit::figureHeight(*countLbl_, 15)});
  // The caption is 61 points wide and ends 5 points left of the count. For example, in a 375 by
  // 195 row with a 30-point count, the count sits at x 330, y 160 and the caption at x 264, y 162.
  captionLbl_->setFrame({countLbl_->frame().minX() - 5 - 61, b.height() - 21 - 12, 61, 12});
}
