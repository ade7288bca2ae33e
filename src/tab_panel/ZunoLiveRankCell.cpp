/*
 * Builds the shared ranking row: badge, name, coin picture and score inside the content view, at
 * fixed frames computed from the screen width. The score and coin are hidden unless the live
 * config is vertical.
 */
#include "tab_panel/ZunoLiveRankCell.h"

#include "model/ZunoLiveConfig.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"

ZunoLiveRankCell::ZunoLiveRankCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  levelImageView_ = std::make_shared<ui::ImageView>();
  levelImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  coinImageView_ = std::make_shared<ui::ImageView>();
  coinImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  for (auto* label : {&nameLabel_, &scoreLabel_}) {
    *label = std::make_shared<ui::Label>();
    (*label)->setFont(gfx::Font::systemFont(12));
    (*label)->setTextColor(gfx::Color::rgb(102, 102, 102));
  }
  contentView()->addSubview(levelImageView_);
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(coinImageView_);
  contentView()->addSubview(scoreLabel_);
  if (!ZunoLiveConfig::sharedConfig().isLiveVertical()) {
    scoreLabel_->setHidden(true);
    coinImageView_->setHidden(true);
  }
}

void ZunoLiveRankCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = ui::Screen::main().bounds().size.width;
  levelImageView_->setFrame({12, 1, 25, 25});
  scoreLabel_->setFrame({width - 12 - 60, 6, 60, 15});
  coinImageView_->setFrame({scoreLabel_->frame().origin.x - 15 - 12, 6, 15, 15});
  const double nameX = 12 + 25 + 12;
  // Example on a 375-point screen: the score sits at x 303 and the coin at 276, so the name starts
  // at 49 and is 276 − 36 − 25 = 215 wide. The width never goes below 0.
  nameLabel_->setFrame({nameX, 6, std::max(0.0, coinImageView_->frame().origin.x - 36 - 25), 15});
}
