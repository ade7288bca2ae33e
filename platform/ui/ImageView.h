#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

namespace base {
class Timer;
}

namespace ui {

// Shows an image fitted by the content mode, or cycles through animation images.
class ImageView : public View {
 public:
  explicit ImageView(gfx::ImagePtr image = nullptr);
  explicit ImageView(const gfx::Rect& frame);
  ~ImageView() override;
  std::string className() const override { return "ImageView"; }

  // A large named picture is let go while the view is out of a window (a screen covered by
  // another, a closed one kept for later) and taken again when it comes back or is asked for.
  gfx::ImagePtr image() const;
  void setImage(gfx::ImagePtr image);
  gfx::ImagePtr highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(gfx::ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  // Frames shown in turn over animationDuration (0: 1/30 s per frame) while animating.
  const std::vector<gfx::ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<gfx::ImagePtr> images);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  // 0 repeats for ever.
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int count) { repeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  // The image on screen now.
  gfx::ImagePtr displayedImage() const;

  gfx::Size intrinsicContentSize() const override;
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void draw(gfx::Canvas& canvas) override;
  void didMoveToWindow() override;

  // Where content of `size` goes in `bounds` under `mode`.
  static gfx::Rect rectForContentMode(ContentMode mode, gfx::Size size, const gfx::Rect& bounds);

  // Pictures image views have sampled for the place of their drawing so far: for tests and
  // benchmarks.
  static uint64_t resampledPicturesMade();

 private:
  // Draws the picture already sampled for the pixels the image lands on, sampling it when the
  // same drawing comes a second time; false when the drawing is not one to keep a picture for.
  bool drawResampled(gfx::Canvas& canvas, const gfx::ImagePtr& image, const gfx::Rect& rect);

  gfx::ImagePtr image_;
  gfx::ImagePtr highlightedImage_;
  bool highlighted_ = false;
  std::vector<gfx::ImagePtr> animationImages_;
  double animationDuration_ = 0;
  int repeatCount_ = 0;
  size_t frame_ = 0;
  int runs_ = 0;
  std::shared_ptr<base::Timer> timer_;
  // The named picture let go while out of a window, and its size for layout meanwhile.
  struct LetGo {
    std::string name;
    double scale = 0;
    gfx::Size size;
  };
  std::optional<LetGo> letGo_;
  // A picture shown smaller than it is, redrawn at the same place (a banner's every frame, a
  // row under a redrawn part of the window), is sampled once for that place, not at every
  // drawing. `place` is in device pixels, moved to start within the first one: a drawing a
  // whole number of pixels away takes the same picture. `picture` is made at the second
  // drawing there, so that a view drawn once into the window's kept layer keeps nothing.
  struct Resampled {
    std::weak_ptr<const gfx::Image> source;
    gfx::Rect place;
    gfx::ImagePtr picture;
  };
  std::optional<Resampled> resampled_;
};

}  // namespace ui
