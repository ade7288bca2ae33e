#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The photo requirements of the chosen ID type under the photo buttons: an icon, the title
// "证件要求" and the numbered lines for the type's index in the server's list (six types). An
// index without a text of its own (outside 0-5) shows no requirement text. Main thread only.
class ZunoUserAttestationRequireView : public ui::View {
 public:
  static constexpr size_t kTypeCount = 6;

  static std::shared_ptr<ZunoUserAttestationRequireView> make(const gfx::Rect& frame = {});
  explicit ZunoUserAttestationRequireView(const gfx::Rect& frame = {});
  std::string className() const override { return "ZunoUserAttestationRequireView"; }

  void setCaptureIndex(int64_t index);
  // 180 on a screen at least 375 wide, else 220.
  static double getViewHeight();
  // The requirement text of an ID type index; empty outside 0-5.
  static std::string requirementText(int64_t index);

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ui::Label> contentLabel() const { return contentLabel_; }

  void layoutSubviews() override;

 private:
  void setup();

  std::shared_ptr<ui::ImageView> iconImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> contentLabel_;
};
