/*
 * Checks a scrolling label in a window: whether its text stands still or moves, how its offset
 * follows the manual clock, when it asks the window for frames, how its ends fade and how an
 * overlong title is cut. Each test gets a fresh fixture whose SetUp gives the label a 10-second
 * pass and a 30-point gap, then puts the 150-point-wide label in a black, visible window, so the
 * pixel checks read white text on black. Time moves only when a test advances the fixture's manual
 * clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace ui {
namespace {

class MarqueeLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->setBackgroundColor(gfx::Color::blackColor());
    window->makeKeyAndVisible();
    label->setFont(gfx::Font::systemFont(15));
    label->setTextColor(gfx::Color::whiteColor());
    // Ten seconds per pass; with the 30-point gap, one pass moves the text by its width plus 30,
    // the unit the offset cases below are measured in.
    label->setScrollDuration(10);
    label->setTrailingBuffer(30);
    window->addSubview(label);
  }
  void TearDown() override { window->setHidden(true); }

  // The brightest pixel of the label's columns from `x0` to `x1` (points, label coordinates).
  double brightest(double x0, double x1) {
    window->layoutIfNeeded();
    auto image = window->snapshotImage();
    // Pixels per point. With a scale of 2 and the label at x = 20, the points 1 to 3 become pixel
    // columns 42 up to 46, the last one excluded.
    const double scale = image->pixelWidth() / window->bounds().width();
    const gfx::Rect f = label->frame();
    double best = 0;
    for (int x = int((f.x() + x0) * scale); x < int((f.x() + x1) * scale); ++x)
      for (int y = int(f.y() * scale); y < int(f.maxY() * scale); ++y)
        best = std::max(best, image->pixelAt(x, y).red());
    return best;
  }

  // Declared before the window and label, so the members are built in that order and the clock
  // exists when they are made.
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 100});
  std::shared_ptr<MarqueeLabel> label = std::make_shared<MarqueeLabel>(gfx::Rect{20, 20, 150, 26});
};

TEST_F(MarqueeLabelTest, ATextThatFitsStandsStill) {
  label->setText("我的直播间");
  EXPECT_LT(label->textWidth(), 150);
  EXPECT_FALSE(label->isScrolling());
  clock.advance(2.5);
  EXPECT_EQ(label->scrollOffset(), 0);
  const double before = brightest(0, 150);
  EXPECT_GT(before, 0.5) << "the text is drawn";
}

TEST_F(MarqueeLabelTest, ATextTooWideMovesAtAnEvenSpeedAndComesRound) {
  label->setText("一二三四五六七八九十一二三四五六七八九十");
  const double width = label->textWidth();
  ASSERT_GT(width, 150);
  EXPECT_TRUE(label->isScrolling());
  EXPECT_NEAR(label->scrollOffset(), 0, 1e-9);
  struct Case {
    double advance;
    double share;  // of the text's width plus the gap
  };
  // The advances add up: 2.5 s is a quarter of the 10 s pass, 5 s is a half, 9 s is 0.9, and 10.5
  // s wraps round to 0.05.
  for (const Case& c : {Case{2.5, 0.25}, Case{2.5, 0.5}, Case{4.0, 0.9}, Case{1.5, 0.05}}) {
    clock.advance(c.advance);
    EXPECT_NEAR(label->scrollOffset(), c.share * (width + 30), 1e-6) << c.share;
  }
  // A new text starts its pass from its start.
  label->setText("十九八七六五四三二一十九八七六五四三二一");
  EXPECT_NEAR(label->scrollOffset(), 0, 1e-9);
}

TEST_F(MarqueeLabelTest, AMovingTextAsksForFramesOnlyWhileInAWindow) {
  label->setText("一二三四五六七八九十一二三四五六七八九十");
  window->layoutIfNeeded();
  // Clears any earlier redraw request, so the check after the tick sees only what the tick asked
  // for.
  window->takeNeedsDisplay();
  clock.advance(0.1);
  EXPECT_TRUE(window->takeNeedsDisplay());
  label->setText("短");
  window->takeNeedsDisplay();
  clock.advance(0.1);
  EXPECT_FALSE(window->takeNeedsDisplay()) << "a still text needs no frames";
  label->setText("一二三四五六七八九十一二三四五六七八九十");
  // Once out of any window, the moving text must not mark the window as needing display.
  label->removeFromSuperview();
  window->takeNeedsDisplay();
  clock.advance(0.1);
  EXPECT_FALSE(window->takeNeedsDisplay());
}

TEST_F(MarqueeLabelTest, AMovingTextUnderAHiddenViewWakesNothingUntilItIsDrawnAgain) {
  // The prepare screen's bar with the room's title, hidden while the end figures show.
  auto bar = std::make_shared<View>(gfx::Rect{0, 0, 320, 60});
  window->addSubview(bar);
  bar->addSubview(label);
  label->setText("一二三四五六七八九十一二三四五六七八九十");
  window->layoutIfNeeded();
  // Counts as ticking when the run loop's next deadline is no more than 0.1 s away, the step this
  // test advances by.
  const auto ticking = [&] {
    return base::RunLoop::main().nextDeadline() - clock->monotonic() <= 0.1;
  };
  clock.advance(0.1);
  EXPECT_TRUE(ticking());

  bar->setHidden(true);
  clock.advance(0.1);
  EXPECT_FALSE(ticking()) << "a text no one sees asks for no frames";
  clock.advance(1);
  // Drops the redraw requests built up while the bar was hidden.
  window->takeNeedsDisplay();

  bar->setHidden(false);
  // Drawing the window is what restarts the label's ticking.
  window->snapshotImage();  // the window draws what came back into sight
  EXPECT_TRUE(ticking());
  clock.advance(0.1);
  EXPECT_TRUE(window->takeNeedsDisplay());
}

TEST_F(MarqueeLabelTest, TheEndsOfAMovingTextFade) {
  label->setText("一一一一一一一一一一一一一一一一一一一一");
  ASSERT_TRUE(label->isScrolling());
  clock.advance(1.0);
  const double plainLeft = brightest(1, 3);
  const double plainRight = brightest(147, 149);
  ASSERT_GT(plainLeft, 0.5);
  ASSERT_GT(plainRight, 0.5);
  // A 10-point fade covers columns 1 to 3 and 147 to 149 at the two ends, while 60 to 90 stays far
  // from both.
  label->setFadeLength(10);
  EXPECT_LT(brightest(1, 3), 0.4 * plainLeft);
  EXPECT_LT(brightest(147, 149), 0.4 * plainRight);
  EXPECT_GT(brightest(60, 90), 0.9 * std::max(plainLeft, plainRight)) << "the middle is whole";
}

TEST_F(MarqueeLabelTest, TheDrawnTextMoves) {
  label->setText("一二三四五六七八九十一二三四五六七八九十");
  window->layoutIfNeeded();
  auto first = window->snapshotImage();
  clock.advance(1.0);
  auto later = window->snapshotImage();
  ASSERT_TRUE(first && later);
  EXPECT_NE(first->encodePNG(), later->encodePNG());
}

using testsupport::repeated;

TEST_F(MarqueeLabelTest, ATitleFarLongerThanAnyRoomTitleScrollsCutWithAnEllipsis) {
  constexpr size_t kMax = MarqueeLabel::kMaxCharacters;
  struct Case {
    const char* name;
    std::string title;
    std::string shown;  // empty: the title whole
  };
  // A cut keeps kMax - 1 characters and adds one ellipsis. The thumb with its skin tone fills the
  // last two places, so kMax - 2 letters and the emoji exactly reach kMax. One more character
  // forces a cut at kMax - 1, which would fall inside the emoji, so the whole emoji is dropped.
  const Case cases[] = {
      {"a room title", "我的直播间 welcome", ""},
      {"at the bound", repeated("标", kMax), ""},
      {"one over", repeated("a", kMax + 1), repeated("a", kMax - 1) + "…"},
      {"Chinese one over", repeated("题", kMax + 1), repeated("题", kMax - 1) + "…"},
      {"emoji with a skin tone at the cut", repeated("a", kMax - 2) + "👍🏽", ""},
      {"emoji with a skin tone over the cut", repeated("a", kMax - 2) + "👍🏽!",
       repeated("a", kMax - 2) + "…"},
      {"ten thousand characters", repeated("十", 10000), repeated("十", kMax - 1) + "…"},
  };
  for (const Case& c : cases) {
    label->setText(c.title);
    const std::string expected = c.shown.empty() ? c.title : c.shown;
    EXPECT_EQ(label->text(), c.title) << c.name;
    EXPECT_EQ(label->shownText(), expected) << c.name;
    // A second label with the same font and only the cut text; equal widths show that the cut, not
    // the full title, is what scrolls.
    MarqueeLabel reference;
    reference.setFont(label->font());
    reference.setText(expected);
    EXPECT_EQ(label->textWidth(), reference.textWidth()) << c.name << ": what scrolls is the cut";
  }
}

TEST_F(MarqueeLabelTest, AHugeTitleMovesAndDrawsAsItsCutDoes) {
  // Each repeat has 8 characters, so 37500 repeats make 300000 characters.
  const std::string huge = repeated("直播 Live ", 300000 / 8);
  label->setFadeLength(10);
  label->setText(huge);
  clock.advance(2.5);
  auto drawn = window->snapshotImage();
  // Setting the label's own cut restarts the pass at zero, so the same 2.5 s lands on the same
  // offset and the two snapshots should match.
  label->setText(label->shownText());
  clock.advance(2.5);
  auto cut = window->snapshotImage();
  ASSERT_TRUE(drawn && cut);
  const auto result = gfx::ImageCompare::compare(*drawn, *cut);
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
}  // namespace ui
