#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "user_centre/attestation/ZunoUserAttestationNormalModel.h"

// A display row of the attestation form: the type text on the left, the detail beside it, and
// for the ID-type row a down arrow as accessory. Main thread only.
class ZunoUserAttestationNormalCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<ZunoUserAttestationNormalCell> make(std::string reuseIdentifier);
  explicit ZunoUserAttestationNormalCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserAttestationNormalCell"; }

  void renderCellWithModel(const ZunoUserAttestationNormalModel& model);
  void setAccessoryImageIsShow(bool show);

  std::shared_ptr<ui::Label> typeLabel() const { return typeLabel_; }
  std::shared_ptr<ui::Label> detailLabel() const { return detailLabel_; }

  void layoutSubviews() override;

 private:
  void setup();

  std::shared_ptr<ui::Label> typeLabel_;
  std::shared_ptr<ui::Label> detailLabel_;
};
