/*
 * Checks the strip that shows small gift banners one row high: appended banners scroll in from
 * below one at a time, the rest wait in a bounded queue, each placed banner fades out after a
 * delay, and the oldest placed view is recycled once a third one is placed. Every check moves time
 * through the clock held by GiftTestHome, so animations and delays advance only when a test steps
 * it. One test also checks the banner's own layout of name, picture and count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftLatiaoView.h"
#include "platform/ui/Window.h"
#include "tests/gift/GiftTestHome.h"

namespace {

class BannerStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_->makeKeyAndVisible();
    // The strip's frame is 375 by 28 points, exactly one banner high, so each new banner must push
    // the one before it up and out.
    strip_ = ZunoAutoScrollVView::make({0, 583, 375, 28}, 1);
    window_->addSubview(strip_);
  }
  void TearDown() override { window_->setHidden(true); }

  std::shared_ptr<ui::View> banner(const std::string& sender, int64_t count) {
    return std::make_shared<ZunoGiftLatiaoView>(gfx::Rect{0, 0, 375, 28}, sender, count);
  }
  double offset() const { return strip_->scrollView()->contentOffset().y; }
  // Moves the clock in frame-sized steps, as the screen would.
  void step(double seconds) {
    // Advances in 10 ms steps and shortens the last step, so step(0.65) advances exactly 0.65 s;
    // subtracting 1e-9 keeps accumulated rounding from adding one more step.
    for (double done = 0; done < seconds - 1e-9; done += 0.01)
      home_.clock.advance(std::min(0.01, seconds - done));
  }

  GiftTestHome home_;
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
  std::shared_ptr<ZunoAutoScrollVView> strip_;
};

TEST_F(BannerStripTest, ABannerRisesFadesThreeSecondsLaterAndStaysInPlace) {
  // Before anything is appended the content sits one row below, at -28, so the first banner rises
  // into view.
  EXPECT_EQ(offset(), -28) << "the first banner enters from below";
  auto a = banner("fan", 9);
  strip_->AppendScrollItemView(a);
  EXPECT_TRUE(strip_->IsScrolling());
  step(0.01);
  ASSERT_EQ(strip_->arrayScrollingView().size(), 1u);
  EXPECT_EQ(a->frame(), gfx::Rect(0, 0, 375, 28));
  step(0.39);
  EXPECT_EQ(offset(), 0);
  EXPECT_FALSE(strip_->IsScrolling()) << "nothing more to show";
  // 0.01 + 0.39 + 2.55 = 2.95 s after placement: the fade has not begun, so alpha is still exactly
  // 1.
  step(2.55);  // 2.95 s after it was placed
  EXPECT_DOUBLE_EQ(a->presentationAlpha(), 1.0);
  // 3.6 s in total: the fade starts 3 s after placement and takes half a second, so it is over by
  // 3.5 s.
  step(0.65);  // the half-second fade is over
  EXPECT_DOUBLE_EQ(a->presentationAlpha(), 0.0);
  EXPECT_EQ(strip_->arrayScrollingView().size(), 1u) << "faded, not removed";
}

TEST_F(BannerStripTest, BannersOfOneTurnEnterOneAfterAnotherAndTheOldestIsRecycled) {
  auto a = banner("a", 1), b = banner("b", 2), c = banner("c", 3);
  strip_->AppendScrollItemView(a);
  strip_->AppendScrollItemView(b);
  EXPECT_EQ(strip_->arrayScrollView().size(), 2u);
  step(0.1);
  // After 0.1 s only A is placed; B is still counted in arrayScrollView, the waiting queue.
  EXPECT_EQ(strip_->arrayScrollingView().size(), 1u) << "B waits for A's scroll to end";
  EXPECT_EQ(strip_->arrayScrollView().size(), 1u);
  step(0.65);
  // At 0.75 s B's scroll has ended: the content moved one full row, 28 points, and B sits at y 28
  // below A.
  EXPECT_EQ(offset(), 28) << "B pushed A up and out";
  EXPECT_EQ(b->frame().origin.y, 28);
  strip_->AppendScrollItemView(c);
  step(0.01);
  // C is placed while the strip scrolls, so A, B and C are all held until A is recycled.
  EXPECT_EQ(strip_->arrayScrollingView().size(), 3u) << "three placed while scrolling";
  step(0.4);
  // After recycling A the offset goes back to 28, so the strip never scrolls further than one
  // page.
  EXPECT_EQ(offset(), 28) << "back to one page down after recycling";
  ASSERT_EQ(strip_->arrayScrollingView().size(), 2u);
  EXPECT_EQ(strip_->arrayScrollingView()[0], b);
  EXPECT_EQ(c->frame().origin.y, 28);
  EXPECT_FALSE(a->superview());
}

TEST_F(BannerStripTest, ABurstWaitsInABoundedQueue) {
  for (int i = 0; i < 80; ++i)
    strip_->AppendScrollItemView(banner("fan", i % 9 + 1));
  // 80 appends in one turn leave only kMaxQueued waiting; the rest give way.
  EXPECT_EQ(strip_->arrayScrollView().size(), ZunoAutoScrollVView::kMaxQueued);
}

TEST_F(BannerStripTest, EveryGiftHandedToTheStripIsCountedEvenWhenItsBannerGaveWay) {
  // The second argument is how many gifts a banner stands for: 40 banners of 1 and 40 of 2.
  for (int i = 0; i < 80; ++i)
    strip_->AppendScrollItemView(banner("fan", i % 9 + 1), i < 40 ? 1 : 2);
  // 40 × 1 + 40 × 2 = 120, counted whether or not the banner was placed.
  EXPECT_EQ(strip_->receivedGifts(), 40u + 80u);
  EXPECT_LT(strip_->placedCount(), 80u);
}

TEST_F(BannerStripTest, TheBannerIsCentredOnTheScreen) {
  auto view = std::make_shared<ZunoGiftLatiaoView>(gfx::Rect{0, 0, 375, 28}, "fan", 9);
  const double w = view->nameLabel()->frame().width() - 5;
  // The row is name (label width minus 5), a gap of 2, a gap of 5, a 21 point picture and 50 for
  // the count; half of what is left of 375 goes on the left.
  EXPECT_NEAR(view->nameLabel()->frame().minX(), (375 - (w + 2 + 5 + 21 + 50)) / 2, 1e-9);
  EXPECT_EQ(view->nameLabel()->text(), "fan 赠送");
  // The picture sits 5 points after the name label, 4 points from the top, 21 points square.
  EXPECT_EQ(view->giftImageView()->frame(),
            gfx::Rect(view->nameLabel()->frame().maxX() + 5, 4, 21, 21));
  EXPECT_EQ(view->countLabel()->text(), " x 9");
}

}  // namespace
