#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The one-line banner of a small "辣条" send: "<sender> 赠送", the gift's picture on white, and
// " x <count>", centred on the screen in bold grey 14. The picture is the gift image table's
// entry under "1"; without one the square stays white.
class ZunoGiftLatiaoView : public ui::View {
 public:
  static constexpr gfx::Color kTextGrey = gfx::Color::rgb(138, 138, 138);
  static constexpr const char* kGiftKey = "1";

  ZunoGiftLatiaoView(const gfx::Rect& frame, const std::string& username, int64_t latiaoCount);
  std::string className() const override { return "ZunoGiftLatiaoView"; }

  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  std::shared_ptr<ui::ImageView> giftImageView() const { return giftImageView_; }
  std::shared_ptr<ui::Label> countLabel() const { return countLabel_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::ImageView> giftImageView_;
  std::shared_ptr<ui::Label> countLabel_;
};
