#pragma once

#include <functional>
#include <memory>
#include <string>

#include "user_centre/attestation/ZunoCaptureButton.h"
#include "user_centre/attestation/ZunoUserAttestationBaseCell.h"

// The SMS-code row: the editable row with the "获取" countdown button (60 s, 1 s ticks) between
// the title and the field. A tap on the button runs the row's action with the button; the
// screen starts the countdown only once a code was sent. Main thread only.
class ZunoUserAttestationVerifyCell : public ZunoUserAttestationBaseCell {
 public:
  using Action = std::function<void(const std::shared_ptr<ZunoCaptureButton>& button)>;

  static std::shared_ptr<ZunoUserAttestationVerifyCell> make(std::string reuseIdentifier);
  explicit ZunoUserAttestationVerifyCell(std::string reuseIdentifier);
  std::string className() const override { return "ZunoUserAttestationVerifyCell"; }

  // Renders as the base row; a missing action keeps the previous one.
  void renderCellWithModel(const ZunoUserAttestationModel& model, Action verifyAction);

  std::shared_ptr<ZunoCaptureButton> verifyButton() const { return verifyButton_; }

  void layoutSubviews() override;

 protected:
  void setup() override;
  double fieldLeft() const override;

 private:
  std::shared_ptr<ZunoCaptureButton> verifyButton_;
  Action action_;
};
