// The image cropper, the navigation progress line and the ink ripple.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/Clock.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/ImageCropViewController.h"
#include "platform/ui/InkRipple.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationProgressBar.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// A mask 300 x 187.5 centred in a 320 x 480 view.
class FixedMask : public ImageCropDataSource {
 public:
  // Centres the mask in the cropper's bounds: in a 320 x 480 view its origin is (10, 146.25).
  gfx::Rect maskRect(ImageCropViewController& cropper) override {
    auto b = cropper.view()->bounds();
    return {(b.width() - 300) / 2, (b.height() - 187.5) / 2, 300, 187.5};
  }
};

class Recorder : public ImageCropDelegate {
 public:
  // Keeps the last image and rect handed on, so the tests can check what choose delivered.
  void didCropImage(ImageCropViewController&,
                    const gfx::ImagePtr& image,
                    const gfx::Rect& rect) override {
    cropped = image;
    cropRect = rect;
  }
  // Counts calls rather than setting a flag, so a cancel delivered twice would show.
  void didCancel(ImageCropViewController&) override { ++cancels; }
  gfx::ImagePtr cropped;
  gfx::Rect cropRect;
  int cancels = 0;
};

// 1200 x 600 pixels: the left half red, the right half blue.
gfx::ImagePtr halves() {
  // Drawn at scale 1, so the 1200 x 600 points are also its pixels.
  return gfx::ImageContext::draw({1200, 600}, 1, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(255, 0, 0));
    c.fillRect({0, 0, 600, 600});
    c.setFillColor(gfx::Color::rgb(0, 0, 255));
    c.fillRect({600, 0, 600, 600});
  });
}

class CropperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect{0, 0, 320, 480});
    cropper_ = std::make_shared<ImageCropViewController>(halves());
    cropper_->setDataSource(mask_);
    cropper_->setDelegate(recorder_);
    window_->setRootViewController(cropper_);
    window_->makeKeyAndVisible();
    // Lays the window out once, so the mask and the starting zoom are in place before any test
    // reads them.
    window_->layoutIfNeeded();
  }
  base::ScopedManualClock clock_;
  std::shared_ptr<FixedMask> mask_ = std::make_shared<FixedMask>();
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<Window> window_;
  std::shared_ptr<ImageCropViewController> cropper_;
};

TEST_F(CropperTest, StartsFillingTheMaskCentredAndCropsInPicturePixels) {
  // 600 px high into 187.5 pt: the height decides the smallest zoom.
  EXPECT_DOUBLE_EQ(cropper_->zoomScale(), 187.5 / 600);
  EXPECT_DOUBLE_EQ(cropper_->imageFrame().center().x, cropper_->maskRect().center().x);
  auto rect = cropper_->cropRect();
  // At zoom 0.3125 the picture is 375 points wide, and the 300-point mask shows 300 / 0.3125 = 960
  // pixels of it. Centred, the crop starts at (1200 - 960) / 2 = 120.
  EXPECT_EQ(rect, (gfx::Rect{120, 0, 960, 600}));
  cropper_->choose();
  ASSERT_TRUE(recorder_->cropped);
  EXPECT_EQ(recorder_->cropped->pixelWidth(), 960);
  EXPECT_EQ(recorder_->cropped->pixelHeight(), 600);
  EXPECT_EQ(recorder_->cropRect, rect);
}

TEST_F(CropperTest, DragsStopWhereThePictureWouldLeaveTheMask) {
  // The picture is as tall as the mask, so the downward part of the move has no room at all.
  cropper_->moveBy({1000, 50});  // far right and down: the picture's left edge stops at the mask's
  EXPECT_DOUBLE_EQ(cropper_->imageFrame().x(), cropper_->maskRect().x());
  EXPECT_DOUBLE_EQ(cropper_->imageFrame().y(), cropper_->maskRect().y());
  // With the picture's left edge on the mask's left edge, the crop begins at pixel 0.
  EXPECT_EQ(cropper_->cropRect().x(), 0);
  // A drag by touch moves it back.
  gfx::Point start = cropper_->maskRect().center();
  window_->sendTouch(TouchPhase::Began, start);
  window_->sendTouch(TouchPhase::Moved, {start.x - 30, start.y});
  window_->sendTouch(TouchPhase::Ended, {start.x - 30, start.y});
  // The picture is 75 points wider than the mask, so a 30-point move to the left stays within the
  // bounds.
  EXPECT_DOUBLE_EQ(cropper_->imageFrame().x(), cropper_->maskRect().x() - 30);
}

TEST_F(CropperTest, WheelAndKeysZoomWithinBounds) {
  double minZoom = cropper_->zoomScale();
  EXPECT_TRUE(window_->sendWheel(cropper_->maskRect().center(), 3));
  // Each wheel step multiplies the zoom by 1.1, so three steps give 1.331 times the smallest zoom.
  EXPECT_NEAR(cropper_->zoomScale(), minZoom * std::pow(1.1, 3), 1e-9);
  window_->sendText("-");
  // Each "-" divides the zoom by 1.25.
  EXPECT_NEAR(cropper_->zoomScale(), minZoom * std::pow(1.1, 3) / 1.25, 1e-9);
  window_->sendText("----------");  // never below the zoom that fills the mask
  EXPECT_DOUBLE_EQ(cropper_->zoomScale(), minZoom);
  window_->sendText("++++++++++++");  // nor beyond five times it
  EXPECT_DOUBLE_EQ(cropper_->zoomScale(), minZoom * 5);
  // Zoomed in, the crop is a smaller area of the same picture.
  EXPECT_LT(cropper_->cropRect().width(), 960 / 4.9);
  cropper_->zoomBy(std::nan(""));  // ignored
  EXPECT_DOUBLE_EQ(cropper_->zoomScale(), minZoom * 5);
}

TEST_F(CropperTest, TheBarsButtonsChooseAndCancel) {
  cropper_->cancelButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(recorder_->cancels, 1);
  cropper_->chooseButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_TRUE(recorder_->cropped);
}

TEST(NavigationProgressBarTest, FollowsThePercentageAndCancelsAtOnce) {
  base::ScopedManualClock clock;
  auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 480});
  auto nav = NavigationController::make(std::make_shared<ViewController>());
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // No bar exists until the first progress is set.
  EXPECT_FALSE(NavigationProgressBar::existingBarFor(*nav));
  NavigationProgressBar::setProgress(*nav, 50);
  auto line = NavigationProgressBar::existingBarFor(*nav);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->superview(), nav->navigationBar());
  // The line sits on the bottom edge of the navigation bar.
  EXPECT_DOUBLE_EQ(line->frame().maxY(), nav->navigationBar()->bounds().height());
  clock.advance(NavigationProgressBar::kFillDuration + 0.01);
  // Once the fill has run, 50 percent of the 320-point width is 160.
  EXPECT_DOUBLE_EQ(line->fillView()->frame().width(), 160);
  NavigationProgressBar::setProgress(*nav, 250);  // clamped
  EXPECT_EQ(line->progress(), 100);
  // NaN is taken as 0.
  NavigationProgressBar::setProgress(*nav, std::nanf(""));
  EXPECT_EQ(line->progress(), 0);
  NavigationProgressBar::cancel(*nav);
  EXPECT_FALSE(NavigationProgressBar::existingBarFor(*nav));
  // Cancelling again with no bar must do nothing.
  NavigationProgressBar::cancel(*nav);  // nothing to cancel
}

TEST(InkRippleTest, GrowsFromThePointToCoverTheViewThenCompletes) {
  base::ScopedManualClock clock;
  auto host = View::make({0, 0, 200, 100});
  bool done = false;
  auto disc = InkRipple::run(*host, {50, 50}, gfx::Color::rgb(240, 240, 240, 0.8), 0.32,
                             [&] { done = true; });
  // From (50, 50) the farthest corners of 200 x 100 are at x = 200, which is 150 across and 50 up
  // or down.
  EXPECT_DOUBLE_EQ(InkRipple::coveringRadius(host->bounds(), {50, 50}), std::hypot(150, 50));
  EXPECT_EQ(disc->frame().center(), (gfx::Point{50, 50}));
  EXPECT_TRUE(host->clipsToBounds());
  clock.advance(0.2);
  EXPECT_FALSE(done);
  // 0.4 s in total passes the 0.32 s the ripple lasts.
  clock.advance(0.2);
  EXPECT_TRUE(done);
  // After it completes, the disc is still a subview of the host.
  EXPECT_EQ(disc->superview().get(), host.get());
}

}  // namespace
}  // namespace ui
