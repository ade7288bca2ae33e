#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The two ID photo buttons beside their sample pictures, in a two-by-two grid: the front photo
// (tag 0) top left under "正面照" with its sample top right, the back photo (tag 1) bottom left
// under "反面照" with its sample bottom right. A tap on a photo button reports the button and
// its tag; the samples take no taps. Main thread only.
class ZunoUserAttestationCardView : public ui::View {
 public:
  using SelectAction = std::function<void(const std::shared_ptr<ui::Button>& button, int64_t tag)>;

  static std::shared_ptr<ZunoUserAttestationCardView> make(const gfx::Rect& frame = {});
  explicit ZunoUserAttestationCardView(const gfx::Rect& frame = {});
  std::string className() const override { return "ZunoUserAttestationCardView"; }

  // A missing block keeps the previous one.
  void setSelectButtonAction(SelectAction action);
  // 2 x ((screen width - 75) / 2 / 1.7 + 20) + 37: each picture then has an ID card's shape.
  static double getViewHeight();

  std::shared_ptr<ui::Button> frontButton() const { return frontButton_; }
  std::shared_ptr<ui::Button> backButton() const { return backButton_; }
  std::shared_ptr<ui::ImageView> frontSampleImageView() const { return frontSample_; }
  std::shared_ptr<ui::ImageView> backSampleImageView() const { return backSample_; }
  const std::vector<std::shared_ptr<ui::Label>>& titleLabelArray() const { return titles_; }

  void layoutSubviews() override;

 private:
  void setup();
  void onButton(const std::shared_ptr<ui::Button>& button);

  std::shared_ptr<ui::ImageView> backSample_;
  std::shared_ptr<ui::ImageView> frontSample_;
  std::shared_ptr<ui::Button> frontButton_;
  std::shared_ptr<ui::Button> backButton_;
  std::vector<std::shared_ptr<ui::Label>> titles_;
  SelectAction selectedAction_;
};
