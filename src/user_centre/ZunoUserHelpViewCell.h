#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The plain titled row with a disclosure arrow of the user centre and the about page. It keeps
// the standard selection look, so a tapped row highlights until the table deselects it. Main
// thread only.
class ZunoUserHelpViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<ZunoUserHelpViewCell> make(std::string reuseIdentifier);
  explicit ZunoUserHelpViewCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserHelpViewCell"; }

  void updateCellTitle(const std::string& title);
  std::shared_ptr<ui::Label> tilteLbl() const { return tilteLbl_; }
  std::shared_ptr<ui::ImageView> arrowView() const { return arrow_; }

  void layoutSubviews() override;

 private:
  void createContentView();

  std::shared_ptr<ui::Label> tilteLbl_;
  std::shared_ptr<ui::ImageView> arrow_;
};
