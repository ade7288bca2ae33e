#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"

// An overlay that dims the screen except for an oval hole around one control and shows a
// guide picture next to the hole. With a callback it waits for a tap inside the hole (taps
// elsewhere do nothing), runs the callback and removes itself; without one any tap removes it.
// Escape removes it either way, without the callback.
// Each setter acts at once with what is set so far: set maskRect, then backColor,
// hasCallback, directionType and last guideImage. Main thread only.
class ZunoGuideMaskView : public ui::View {
 public:
  explicit ZunoGuideMaskView(const gfx::Rect& frame);
  std::string className() const override { return "ZunoGuideMaskView"; }
  void layoutSubviews() override;

  const gfx::Rect& maskRect() const { return maskRect_; }
  void setMaskRect(const gfx::Rect& rect) { maskRect_ = rect; }
  void setBackColor(gfx::Color color) { backColor_ = color; }
  // 1: above the hole, right-aligned inside it; 3 and 4: below it; anything else: above,
  // left-aligned.
  void setDirectionType(uint64_t type) { directionType_ = type; }
  void setActionCallback(std::function<void()> callback) { actionCallback_ = std::move(callback); }
  void setHasCallback(bool has);
  void setGuideImage(gfx::ImagePtr image);

  void eventCallback();
  void tapView();

  std::shared_ptr<ui::Button> holeButton() const { return holeButton_; }
  std::shared_ptr<ui::ImageView> guideImageView() const { return guideImageView_; }
  // Where the guide picture goes for a hole and a picture size.
  static gfx::Point guideOrigin(uint64_t direction, const gfx::Rect& hole, gfx::Size image);

 private:
  gfx::Rect maskRect_;
  gfx::Color backColor_ = gfx::Color::blackColor().withAlpha(0.5);
  uint64_t directionType_ = 0;
  std::function<void()> actionCallback_;
  std::shared_ptr<ui::ShapeView> dimming_;
  std::shared_ptr<ui::Button> holeButton_;
  std::shared_ptr<ui::ImageView> guideImageView_;
};
