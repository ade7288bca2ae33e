#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The row layout that the seven-day and operation rankings share: badge, name, coin picture and
// score, framed from the main screen's width on every layout. A row made during a landscape
// broadcast hides the coin picture and the score for its life. Main thread only.
class ZunoLiveRankCell : public ui::TableViewCell {
 public:
  explicit ZunoLiveRankCell(const std::string& reuseIdentifier);

  std::shared_ptr<ui::ImageView> levelImageView() const { return levelImageView_; }
  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  std::shared_ptr<ui::ImageView> coinImageView() const { return coinImageView_; }
  std::shared_ptr<ui::Label> scoreLabel() const { return scoreLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> levelImageView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::ImageView> coinImageView_;
  std::shared_ptr<ui::Label> scoreLabel_;
};
