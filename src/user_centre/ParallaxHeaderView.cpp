/*
 * Builds a header whose picture sits inside a container view that moves with the owning table's
 * scroll offset. The factory sets the frame before initialSetup because both inner views take the
 * header's bounds. Taps on the picture reach the delegate, which is held weakly, as is the header
 * inside the tap handler.
 */
#include "user_centre/ParallaxHeaderView.h"

#include <algorithm>

#include "platform/base/WeakBind.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "uikit/ZunoWebImage.h"

std::shared_ptr<ParallaxHeaderView> ParallaxHeaderView::parallaxHeaderViewWithImage(
    gfx::ImagePtr image,
    gfx::Size size) {
  auto header = std::make_shared<ParallaxHeaderView>();
  header->setFrame({0, 0, size.width, size.height});
  header->headerImage_ = std::move(image);
  header->initialSetup();
  return header;
}

void ParallaxHeaderView::initialSetup() {
  imageScrollView_ = ui::View::make(bounds());
  imageView_ = std::make_shared<ui::ImageView>(bounds());
  // Flexible width and height make the picture follow the container as it stretches.
  imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setUserInteractionEnabled(true);
  imageView_->setImage(headerImage_);
  imageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(std::static_pointer_cast<ParallaxHeaderView>(shared_from_this()),
                     [](ParallaxHeaderView& self, ui::GestureRecognizer&) {
                       if (auto delegate = self.delegate_.lock())
                         delegate->parallaxHeaderViewTaped();
                     })));
  imageScrollView_->addSubview(imageView_);
  addSubview(imageScrollView_);
}

void ParallaxHeaderView::setHeaderImage(gfx::ImagePtr image) {
  headerImage_ = image;
  if (imageView_)
    imageView_->setImage(std::move(image));
}

void ParallaxHeaderView::setHeadImage(const std::string& link, gfx::ImagePtr placeholder) {
  ZunoWebImage::setImage(imageView_, link, std::move(placeholder), ZunoWebImage::RetryFailed);
}

void ParallaxHeaderView::layoutHeaderViewForScrollViewOffset(gfx::Point offset) {
  auto size = bounds().size;
  if (offset.y > 0) {
    auto frame = imageScrollView_->frame();
    // Scrolling up by 100 puts the container at y 50, and clipping hides whatever slides past the
    // header's bottom.
    frame.origin.y = std::max(offset.y * 0.5, 0.0);
    imageScrollView_->setFrame(frame);
    setClipsToBounds(true);
  } else {
    // An offset of 0 also lands here and restores the container to the header's bounds. Pulled
    // down 40 on a header 200 tall, the container becomes {0, -40, width, 240}, and clipping is
    // turned off so the part above the header shows.
    double d = -offset.y;
    imageScrollView_->setFrame({0, -d, size.width, size.height + d});
    setClipsToBounds(false);
  }
}
