#pragma once

#include "platform/ui/View.h"

namespace ui {

enum class BlurEffectStyle { ExtraLight, Light, Dark };

// Frosted glass, approximated: what lies behind is washed with the style's tint rather than
// blurred (views draw front to back into one canvas, so the content behind is not at hand).
class BlurView : public View {
 public:
  explicit BlurView(BlurEffectStyle style = BlurEffectStyle::Light, const gfx::Rect& frame = {});
  std::string className() const override { return "VisualEffectView"; }

  BlurEffectStyle style() const { return style_; }
  void setStyle(BlurEffectStyle style);
  // Subviews go here, as on the phone.
  std::shared_ptr<View> contentView();

  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

 private:
  BlurEffectStyle style_;
  std::shared_ptr<View> contentView_;
};

}  // namespace ui
