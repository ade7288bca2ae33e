#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "user_centre/attestation/ZunoUserAttestationCardView.h"
#include "user_centre/attestation/ZunoUserAttestationRequireView.h"

// The photo row of the attestation form: "上传证件", the two photo buttons with their samples,
// and the requirement text of the chosen ID type. Main thread only.
class ZunoUserAttestationCardCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<ZunoUserAttestationCardCell> make(std::string reuseIdentifier);
  explicit ZunoUserAttestationCardCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserAttestationCardCell"; }

  // The card view's height + 74 + the requirement view's height.
  static double cellHeight();
  void renderWithCardTypeIndex(int64_t index);
  // A missing block changes nothing.
  void setSelectImageAction(ZunoUserAttestationCardView::SelectAction action);

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ZunoUserAttestationCardView> cardView() const { return cardView_; }
  std::shared_ptr<ZunoUserAttestationRequireView> requireView() const { return requireView_; }

  void layoutSubviews() override;

 private:
  void setup();

  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ZunoUserAttestationCardView> cardView_;
  std::shared_ptr<ZunoUserAttestationRequireView> requireView_;
};
