/*
 * Declares the bar view, whose progress stays within 0...1 and whose progress and track colours
 * can be set; each setter asks for a redraw.
 */
#pragma once

#include "platform/ui/View.h"

namespace ui {

// A thin bar filled to `progress` (0...1).
class ProgressView : public View {
 public:
  explicit ProgressView(const gfx::Rect& frame = {});
  std::string className() const override { return "ProgressView"; }

  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  gfx::Color progressTintColor() const { return tint_; }
  void setProgressTintColor(gfx::Color c);
  gfx::Color trackTintColor() const { return track_; }
  void setTrackTintColor(gfx::Color c);

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void draw(gfx::Canvas& canvas) override;

 private:
  // Starts empty; setProgress keeps it within 0...1.
  double progress_ = 0;
  gfx::Color tint_ = gfx::Color(0, 122 / 255.0, 1.0);
  gfx::Color track_ = gfx::Color::fromWhite(0.72);
};

}  // namespace ui
