#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/Slider.h"

// A slider with a thin 3-point track, a 15-point thumb, track images per state and, on demand,
// a second slider beneath it (a second progress under the played one) that follows its bounds
// and value range.
class ZNUISlider : public ui::Slider {
 public:
  explicit ZNUISlider(const gfx::Rect& frame = {});
  std::string className() const override { return "ZNUISlider"; }

  void setupViews() {}
  double trackHeight() const { return 3; }
  double thumbHeight() const { return 15; }
  // Also sets the value on the second slider when it exists.
  void setMaximumValue(double value);
  void setMinimumValue(double value);
  // Made on first access: the receiver's bounds, no touches, the receiver's range, behind all
  // other subviews.
  std::shared_ptr<ZNUISlider> secondSlider();
  bool hasSecondSlider() const { return secondSlider_ != nullptr; }

  gfx::Rect trackRectForBounds(const gfx::Rect& bounds) const;
  gfx::Rect thumbRectForBounds(const gfx::Rect& bounds,
                               const gfx::Rect& trackRect,
                               double value) const;

  void setMinimumTrackImage(gfx::ImagePtr image, uint32_t state);
  void setMaximumTrackImage(gfx::ImagePtr image, uint32_t state);
  gfx::ImagePtr minimumTrackImage(uint32_t state) const;
  gfx::ImagePtr maximumTrackImage(uint32_t state) const;

  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

 private:
  std::shared_ptr<ZNUISlider> secondSlider_;
  std::map<uint32_t, gfx::ImagePtr> minimumTrack_;
  std::map<uint32_t, gfx::ImagePtr> maximumTrack_;
};
