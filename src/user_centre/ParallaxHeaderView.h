#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// Hears taps on the header's picture.
class ParallaxHeaderViewDelegate {
 public:
  virtual ~ParallaxHeaderViewDelegate() = default;
  virtual void parallaxHeaderViewTaped() {}
};

// A stretchy picture header for tables. The owning table hands it every content offset:
// pulled down by d, the picture's container grows to (0, -d, width, height + d) and draws above
// the header; scrolled up by y, it slides down by y / 2 so the picture moves at half the
// content's speed. Main thread only.
class ParallaxHeaderView : public ui::View {
 public:
  static std::shared_ptr<ParallaxHeaderView> parallaxHeaderViewWithImage(gfx::ImagePtr image,
                                                                         gfx::Size size);
  ParallaxHeaderView() = default;
  std::string className() const override { return "ParallaxHeaderView"; }

  void setDelegate(std::weak_ptr<ParallaxHeaderViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setHeaderImage(gfx::ImagePtr image);
  // Loads the link's picture, showing the placeholder until it arrives.
  void setHeadImage(const std::string& link, gfx::ImagePtr placeholder);
  void layoutHeaderViewForScrollViewOffset(gfx::Point offset);

  std::shared_ptr<ui::View> imageScrollView() const { return imageScrollView_; }
  std::shared_ptr<ui::ImageView> imageView() const { return imageView_; }

 private:
  void initialSetup();

  gfx::ImagePtr headerImage_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::View> imageScrollView_;
  std::weak_ptr<ParallaxHeaderViewDelegate> delegate_;
};
