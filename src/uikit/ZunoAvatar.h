#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

// A circular avatar: an image view masked to the oval of its bounds, with an optional ring.
class ZunoAvatar : public ui::ImageView {
 public:
  ZunoAvatar();
  std::string className() const override { return "ZunoAvatar"; }

  bool hasCircleLine() const { return hasCircleLine_; }
  void setHasCircleLine(bool on) { hasCircleLine_ = on; }
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double width) { strokeWidth_ = width; }
  std::optional<gfx::Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<gfx::Color> color) { strokeColor_ = color; }

  // Lays the view out, masks it to the oval inscribed in its bounds and, with the circle line
  // on, draws the ring (strokeColor, white when unset; strokeWidth, 2 when 0). Calling it again
  // re-fits mask and ring to the current bounds; there is only ever one ring.
  void maskAvatarView();
  // Loads the picture of the URL, showing the placeholder until it arrives.
  void updateImageView(const std::string& url, gfx::ImagePtr defaultImage);

  // The ring view, or null while none was asked for (tests, layout).
  std::shared_ptr<ui::View> circleLine() const { return ring_; }
  // The colour and width the ring is drawn with.
  gfx::Color circleLineColor() const;
  double circleLineWidth() const;

 private:
  bool hasCircleLine_ = false;
  double strokeWidth_ = 0;
  std::optional<gfx::Color> strokeColor_;
  std::shared_ptr<ui::View> ring_;
};
