/*
 * A circular avatar image with an optional ring. maskAvatarView clips the view to the oval of its
 * current bounds. With the circle line on, it creates the ring once, then re-fits it and restyles
 * it on each call. Image loading goes through ZunoWebImage with a placeholder.
 */
#include "uikit/ZunoAvatar.h"

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Path.h"
#include "uikit/ZunoWebImage.h"

namespace {

// The ring drawn over the avatar's oval.
class AvatarRing : public ui::View {
 public:
  std::string className() const override { return "ZunoAvatarRing"; }
  void setStyle(gfx::Color color, double width) {
    color_ = color;
    width_ = width;
    setNeedsDisplay();
  }
  gfx::Color color() const { return color_; }
  double width() const { return width_; }
  // The stroke is centred on the oval of the bounds, so half the line width falls outside it.
  void draw(gfx::Canvas& canvas) override {
    canvas.save();
    canvas.setStrokeColor(color_);
    canvas.setLineWidth(width_);
    canvas.stroke(gfx::Path::ellipse(bounds()));
    canvas.restore();
  }

 private:
  gfx::Color color_ = gfx::Color::whiteColor();
  double width_ = 2;
};

}  // namespace

ZunoAvatar::ZunoAvatar() {
  setUserInteractionEnabled(true);
}

void ZunoAvatar::maskAvatarView() {
  // Layout first, so the mask and the ring use the final bounds, not a stale frame.
  layoutIfNeeded();
  const gfx::Rect b = bounds();
  setMask(ui::MaskShape{gfx::Path::ellipse(b)});
  if (!hasCircleLine_)
    return;
  if (!ring_) {
    ring_ = std::make_shared<AvatarRing>();
    // The ring takes no touches, so taps reach the avatar beneath it.
    ring_->setUserInteractionEnabled(false);
    addSubview(ring_);
  }
  ring_->setFrame(b);
  static_cast<AvatarRing&>(*ring_).setStyle(strokeColor_.value_or(gfx::Color::whiteColor()),
                                            strokeWidth_ == 0 ? 2 : strokeWidth_);
  // Keeps the ring above any subviews added after it was made.
  bringSubviewToFront(ring_.get());
}

void ZunoAvatar::updateImageView(const std::string& url, gfx::ImagePtr defaultImage) {
  auto self = std::static_pointer_cast<ui::ImageView>(shared_from_this());
  ZunoWebImage::setImage(self, url, std::move(defaultImage), ZunoWebImage::None);
}

gfx::Color ZunoAvatar::circleLineColor() const {
  // Without a ring this answers a default colour and width 0, not the style values that
  // maskAvatarView would use.
  return ring_ ? static_cast<const AvatarRing&>(*ring_).color() : gfx::Color();
}

double ZunoAvatar::circleLineWidth() const {
  return ring_ ? static_cast<const AvatarRing&>(*ring_).width() : 0;
}
