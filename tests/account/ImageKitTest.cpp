/*
 * Checks the images ZNUIImageKit draws, pixel by pixel at screen scale 2, and the ZunoSnake shake
 * run on a manual clock. Pixels are judged by alpha alone: above 0.3 counts as drawn and below
 * 0.05 as clear, so antialiased edge pixels pass neither test.
 */
#include <gtest/gtest.h>

#include "account/ZNUIImageKit.h"
#include "account/ZunoSnake.h"
#include "platform/base/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace {

// The outline colour; the frame test reads it back from the red channel, 225 within 3.
const gfx::Color kGrey = gfx::Color::rgb(225, 225, 225);

bool opaqueAt(const gfx::ImagePtr& image, int x, int y) {
  return image->pixelAt(x, y).alpha() > 0.3;
}

bool clearAt(const gfx::ImagePtr& image, int x, int y) {
  return image->pixelAt(x, y).alpha() < 0.05;
}

class ImageKitTest : public ::testing::Test {
 protected:
  // Every image is twice its point size in pixels, for example {200, 44} becomes 400 × 88.
  void SetUp() override { ui::Screen::main().reset(); }  // scale 2
};

TEST_F(ImageKitTest, FrameShowsHalfPointAlongEveryEdgeAndNothingInside) {
  auto image = ZNUIImageKit::imageOfRectWithSize({200, 44}, kGrey, std::nullopt);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 400);
  EXPECT_EQ(image->pixelHeight(), 88);
  // Half of the 1-point line lies inside: one pixel at scale 2.
  for (auto [x, y] : {std::pair{200, 0}, {200, 87}, {0, 44}, {399, 44}})
    EXPECT_TRUE(opaqueAt(image, x, y)) << x << "," << y;
  // One pixel inwards from each edge, and the centre, are clear: only the outline is drawn.
  for (auto [x, y] : {std::pair{200, 1}, {200, 86}, {1, 44}, {398, 44}, {200, 44}})
    EXPECT_TRUE(clearAt(image, x, y)) << x << "," << y;
  gfx::Color edge = image->pixelAt(200, 0);
  EXPECT_NEAR(edge.red() * 255, 225, 3);
}

TEST_F(ImageKitTest, TopAndBottomLinesLeaveTheSidesClear) {
  // 40 points become 80 pixel rows, so the lines are at rows 0 and 79, while both side columns at
  // mid height stay clear.
  auto image = ZNUIImageKit::imageOfTopAndBottomRectWithSize({100, 40}, kGrey, std::nullopt);
  EXPECT_TRUE(opaqueAt(image, 100, 0));
  EXPECT_TRUE(opaqueAt(image, 100, 79));
  EXPECT_TRUE(clearAt(image, 0, 40));
  EXPECT_TRUE(clearAt(image, 199, 40));
}

TEST_F(ImageKitTest, GapVariantsStartTheirLinesInset) {
  // Pixel 20 (10 points) is clear and pixel 40 (20 points) is drawn, so this line starts between
  // 10 and 20 points in.
  auto gap15 = ZNUIImageKit::imageOfTopGapWithSize({100, 40}, kGrey, std::nullopt);
  EXPECT_TRUE(clearAt(gap15, 20, 0));   // x 10 points
  EXPECT_TRUE(opaqueAt(gap15, 40, 0));  // x 20 points
  auto gap10 = ZNUIImageKit::imageOfTopAndBottomGapWithSize10({100, 40}, kGrey, std::nullopt);
  // The bottom line starts between 5 and 15 points in (pixels 10 and 30).
  EXPECT_TRUE(clearAt(gap10, 10, 79));
  EXPECT_TRUE(opaqueAt(gap10, 30, 79));
}

TEST_F(ImageKitTest, ChevronTipSitsOnePointInFromTheRightEdgeAtHalfHeight) {
  auto image = ZNUIImageKit::imageOfArrowWithSize({0, 0, 10, 16}, kGrey, std::nullopt);
  // Tip at (9, 8) points: pixel (18, 16); the last point column stays clear at mid height.
  EXPECT_TRUE(opaqueAt(image, 17, 16));
  EXPECT_TRUE(opaqueAt(image, 18, 16));
  EXPECT_TRUE(clearAt(image, 19, 2));   // right edge away from the tip
  EXPECT_TRUE(clearAt(image, 10, 16));  // inside the chevron
}

TEST_F(ImageKitTest, RoundedOutlineRadiusFollowsTheSize) {
  EXPECT_DOUBLE_EQ(ZNUIImageKit::roundRectRadius({100, 50}), 4.5);
  auto image = ZNUIImageKit::imageOfRoundRectWithSize({100, 50}, kGrey, std::nullopt);
  // For a 100 × 50 point size, pixel (100, 0) is the middle of the top edge, while the cut corner
  // leaves (0, 0) clear.
  EXPECT_TRUE(clearAt(image, 0, 0));     // the corner is cut
  EXPECT_TRUE(opaqueAt(image, 100, 0));  // the top edge
}

TEST_F(ImageKitTest, NoColoursGiveTransparentImagesButTheBurgeeIsOpaque) {
  std::vector<gfx::ImagePtr> images = {
      ZNUIImageKit::imageOfRectWithSize({20, 20}, std::nullopt, std::nullopt),
      ZNUIImageKit::imageOfRoundRectWithSize({20, 20}, std::nullopt, std::nullopt),
      ZNUIImageKit::imageOfNoBottomRectWithSize({0, 0, 20, 20}, std::nullopt, std::nullopt),
      ZNUIImageKit::imageOfArrowWithSize({0, 0, 20, 20}, std::nullopt, std::nullopt),
      ZNUIImageKit::imageOfTopAndBottomRectWithSize({20, 20}, std::nullopt, std::nullopt),
      ZNUIImageKit::imageOfTopGapAndBottomRectWithSize({20, 20}, std::nullopt, std::nullopt),
  };
  for (const auto& image : images) {
    auto pixels = image->rgbaPixels();
    bool allClear = true;
    // Starts at index 3 and steps by 4 to read only the alpha byte of each RGBA pixel.
    for (size_t i = 3; i < pixels.size(); i += 4)
      allClear = allClear && pixels[i] == 0;
    EXPECT_TRUE(allClear);
  }
  // With a red fill the burgee has no alpha channel; pixel (4, 20), that is (2, 10) points, is
  // red.
  auto burgee =
      ZNUIImageKit::imageOfBurgeeWithColor(gfx::Color::rgb(255, 0, 0), std::nullopt, {20, 20}, 5);
  EXPECT_FALSE(burgee->hasAlpha());
  EXPECT_GT(burgee->pixelAt(4, 20).red(), 0.9);  // inside the triangle
}

TEST(SnakeTest, ShakesSixPointsEachWayThreeTimesAndStaysPut) {
  // Time only moves when advanced, so each sample falls at an exact point in the shake.
  base::ScopedManualClock clock;
  // A frame at x 80, 40 wide, puts the centre at 100.
  auto view = ui::View::make({80, 0, 40, 20});
  ASSERT_DOUBLE_EQ(view->center().x, 100);
  ZunoSnake::snake(*view);
  EXPECT_DOUBLE_EQ(view->center().x, 100);  // the model value never moves
  // Advances the clock, lets the shared animator apply it, and returns the centre drawn on screen.
  auto at = [&](double seconds) {
    clock.advance(seconds);
    ui::Animator::shared().tick();
    return view->presentationCenter().x;
  };
  EXPECT_NEAR(at(0.0001), 106, 0.1);
  EXPECT_NEAR(at(0.06), 94, 0.1);
  EXPECT_NEAR(at(0.06), 106, 0.1);
  EXPECT_NEAR(at(0.06), 94, 0.1);
  EXPECT_NEAR(at(0.06), 106, 0.1);
  EXPECT_NEAR(at(0.06), 94, 0.1);
  // 0.0001 + 5 × 0.06 + 0.05 = 0.3501 s, still shaking; 0.02 s more ends the shake back at 100.
  at(0.05);
  EXPECT_TRUE(view->isAnimating());
  clock.advance(0.02);
  EXPECT_FALSE(view->isAnimating());
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 100);
}

}  // namespace
