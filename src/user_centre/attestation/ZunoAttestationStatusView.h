#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The page that takes the form's place while an attestation is under review (status 0, with
// the tip to contact support) or has passed (status 1). Other statuses show the bare page.
// Main thread only.
class ZunoAttestationStatusView : public ui::View {
 public:
  static std::shared_ptr<ZunoAttestationStatusView> make(int64_t status);
  ZunoAttestationStatusView() = default;
  std::string className() const override { return "ZunoAttestationStatusView"; }

  std::shared_ptr<ui::ImageView> statusIV() const { return statusIV_; }
  std::shared_ptr<ui::Label> statusLabel() const { return statusLabel_; }
  std::shared_ptr<ui::Label> tipLabel() const { return tipLabel_; }

  void layoutSubviews() override;

 private:
  void setUpByStatus(int64_t status);
  void addTipLabel();

  std::shared_ptr<ui::ImageView> statusIV_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::Label> tipLabel_;
};
