/*
 * Draws a slider with its own track and thumb geometry and per-state track images. When neither
 * track image applies to the current state, drawing is left to the platform. The range setters and
 * layoutSubviews pass their changes on to the second slider, made on first request, so it stays
 * the same size and range as the receiver. The geometry methods feed draw, which splits the track
 * at the value's fraction of the range.
 */
#include "uikit/ZNUISlider.h"

#include <algorithm>

#include "platform/gfx/Canvas.h"

ZNUISlider::ZNUISlider(const gfx::Rect& frame) : ui::Slider(frame) {
  setupViews();
}

void ZNUISlider::setMaximumValue(double value) {
  ui::Slider::setMaximumValue(value);
  if (secondSlider_)
    secondSlider_->setMaximumValue(value);
}

void ZNUISlider::setMinimumValue(double value) {
  ui::Slider::setMinimumValue(value);
  if (secondSlider_)
    secondSlider_->setMinimumValue(value);
}

std::shared_ptr<ZNUISlider> ZNUISlider::secondSlider() {
  if (!secondSlider_) {
    secondSlider_ = std::make_shared<ZNUISlider>(bounds());
    // Touches are turned off so that input goes to the receiver rather than to the slider beneath.
    secondSlider_->setUserInteractionEnabled(false);
    secondSlider_->setMinimumValue(minimumValue());
    secondSlider_->setMaximumValue(maximumValue());
    // Index 0 puts it behind the receiver's other subviews; setNeedsLayout makes layoutSubviews
    // fit it to the bounds again.
    insertSubview(secondSlider_, 0);
    setNeedsLayout();
  }
  return secondSlider_;
}

gfx::Rect ZNUISlider::trackRectForBounds(const gfx::Rect& b) const {
  // The platform's track spans the bounds less half a thumb at each end.
  const double inset = std::min(kThumbSize / 2, b.width() / 2);
  const double h = trackHeight();
  // The track is centred vertically in the receiver's own bounds, whatever b's origin. For
  // example, bounds of 200x30 give an inset of 7.5 and a track of {x+7.5, 13.5, 185, 3}; a width
  // under 15 halves the inset, so the track width becomes 0.
  return {b.x() + inset, (bounds().height() - h) / 2, std::max(0.0, b.width() - 2 * inset), h};
}

gfx::Rect ZNUISlider::thumbRectForBounds(const gfx::Rect&, const gfx::Rect&, double) const {
  const double side = thumbHeight();
  const gfx::Rect base = thumbRect();
  // The thumb keeps the horizontal centre of the platform's thumb but is forced to a 15-point
  // square, centred vertically; the arguments are ignored.
  return {base.midX() - side / 2, (bounds().height() - side) / 2, side, side};
}

void ZNUISlider::setMinimumTrackImage(gfx::ImagePtr image, uint32_t state) {
  minimumTrack_[state] = std::move(image);
  setNeedsDisplay();
}

void ZNUISlider::setMaximumTrackImage(gfx::ImagePtr image, uint32_t state) {
  maximumTrack_[state] = std::move(image);
  setNeedsDisplay();
}

gfx::ImagePtr ZNUISlider::minimumTrackImage(uint32_t state) const {
  auto it = minimumTrack_.find(state);
  // A state with no image of its own falls back to the image for state 0; null comes back when
  // neither is set.
  if (it == minimumTrack_.end())
    it = minimumTrack_.find(0);
  return it == minimumTrack_.end() ? nullptr : it->second;
}

gfx::ImagePtr ZNUISlider::maximumTrackImage(uint32_t state) const {
  auto it = maximumTrack_.find(state);
  if (it == maximumTrack_.end())
    it = maximumTrack_.find(0);
  return it == maximumTrack_.end() ? nullptr : it->second;
}

void ZNUISlider::layoutSubviews() {
  ui::Slider::layoutSubviews();
  if (secondSlider_)
    secondSlider_->setFrame(bounds());
}

void ZNUISlider::draw(gfx::Canvas& canvas) {
  auto minImage = minimumTrackImage(state());
  auto maxImage = maximumTrackImage(state());
  if (!minImage && !maxImage) {
    ui::Slider::draw(canvas);
    return;
  }
  const gfx::Rect track = trackRectForBounds(bounds());
  const double range = maximumValue() - minimumValue();
  // A zero or negative range draws no played part. For example, min 0, max 10 and value 4 give
  // 0.4, so on a 185-point track starting at x 7.5 the split falls at 81.5.
  const double fraction =
      range > 0 ? std::clamp((value() - minimumValue()) / range, 0.0, 1.0) : 0.0;
  const gfx::Rect thumb = thumbRectForBounds(bounds(), track, value());
  const double split = track.x() + track.width() * fraction;
  // The full track is drawn first so that the minimum image then covers the played part on top of
  // it.
  if (maxImage)
    maxImage->drawInRect(canvas, track);
  if (minImage)
    minImage->drawInRect(canvas, {track.x(), track.y(), split - track.x(), track.height()});
  if (auto image = thumbImage()) {
    image->drawInRect(canvas, thumb);
  } else {
    // With no thumb image a white circle is drawn; save and restore keep the white fill from
    // reaching later drawing.
    canvas.save();
    canvas.setFillColor(gfx::Color::whiteColor());
    canvas.fillEllipse(thumb);
    canvas.restore();
  }
}
