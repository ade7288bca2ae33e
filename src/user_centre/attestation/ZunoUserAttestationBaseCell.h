#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "user_centre/attestation/ZunoUserAttestationModel.h"

// An editable row of the attestation form: a title on the left, a right-aligned text field.
// The field shows the model's text, or its placeholder while the text is empty; a field being
// edited keeps what is typed. The cell checks nothing; the screen reads the field when editing
// ends. Main thread only.
class ZunoUserAttestationBaseCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<ZunoUserAttestationBaseCell> make(std::string reuseIdentifier);
  explicit ZunoUserAttestationBaseCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserAttestationBaseCell"; }

  void renderCellWithModel(const ZunoUserAttestationModel& model);

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ui::TextField> contentTextField() const { return contentTextField_; }

  void layoutSubviews() override;

 protected:
  // Builds the subviews (once the cell is owned, so they know their superview).
  virtual void setup();
  // Where the field starts (subclasses put a button before it).
  virtual double fieldLeft() const;

  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::TextField> contentTextField_;
};
