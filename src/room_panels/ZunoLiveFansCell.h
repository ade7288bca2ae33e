#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ZunoLiveFans.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row of the fan-medal ranking: a rank icon for the first ten rows, the medal's name on the
// medal's colour and its level (two digits at least) in that colour on white, then the fan's
// name, coloured for the first three rows. A highlighted row (`wear`) has a grey background.
// The ranking page sets `fans`, `imageIndex` and `wear`, then calls updateData(). A long name is
// cut to leave 20 pt at the row's right; its width never goes below 0.
class ZunoLiveFansCell : public ui::TableViewCell {
 public:
  explicit ZunoLiveFansCell(const std::string& reuseIdentifier = {});
  std::string className() const override { return "ZunoLiveFansCell"; }

  void updateData();
  // The rank icon of rows 0 to 9 ("live_one_ico" ... "live_ten_ico"), else none.
  static gfx::ImagePtr imageForLevel(int64_t index);
  static const char* imageNameForLevel(int64_t index);
  // The name colour of a row.
  static gfx::Color userNameTop(int64_t index);
  // The level as shown: "07", "10".
  static std::string levelText(int64_t level);

  std::shared_ptr<ZunoLiveFans> fans;
  int64_t imageIndex = 0;
  bool wear = false;

  std::shared_ptr<ui::ImageView> levelImageView() const { return levelImageView_; }
  std::shared_ptr<ui::Label> medalLabel() const { return medalLabel_; }
  std::shared_ptr<ui::Label> levelLabel() const { return levelLabel_; }
  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }

 private:
  std::shared_ptr<ui::ImageView> levelImageView_;
  std::shared_ptr<ui::Label> medalLabel_;
  std::shared_ptr<ui::Label> levelLabel_;
  std::shared_ptr<ui::Label> nameLabel_;
};
