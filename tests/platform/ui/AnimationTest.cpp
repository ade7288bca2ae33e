#include <gtest/gtest.h>

#include <optional>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/View.h"

namespace ui {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  std::shared_ptr<View> view = View::make({0, 0, 100, 100});
  std::optional<bool> finished;
  int completions = 0;

  std::function<void(bool)> record() {
    return [this](bool f) {
      finished = f;
      ++completions;
    };
  }
  void TearDown() override {
    view->removeAllAnimations();
    clock.advance(1);
  }
};

TEST_F(AnimationTest, ModelChangesAtOnceAndPresentationFollowsTheClock) {
  view->setAlpha(0);
  View::animate(
      1.0, 0, AnimationOptions::CurveLinear, [&] { view->setAlpha(1); }, record());
  EXPECT_EQ(view->alpha(), 1);
  EXPECT_NEAR(view->presentationAlpha(), 0, 1e-9);
  EXPECT_TRUE(Animator::shared().isDisplayLinkRunning());
  clock.advance(0.5);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.02);
  EXPECT_FALSE(finished);
  clock.advance(0.5);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  EXPECT_EQ(view->presentationAlpha(), 1);
  EXPECT_FALSE(view->isAnimating());
  EXPECT_FALSE(Animator::shared().isDisplayLinkRunning());  // the tick stops with the last one
}

TEST_F(AnimationTest, FrameAnimatesCenterAndBoundsTogetherWithDelay) {
  View::animate(
      0.4, 0.2, AnimationOptions::CurveLinear,
      [&] {
        view->setFrame({100, 0, 200, 100});
      },
      record());
  EXPECT_EQ(view->frame(), (gfx::Rect{100, 0, 200, 100}));
  clock.advance(0.2);  // still waiting for the delay
  EXPECT_NEAR(view->presentationFrame().x(), 0, 1e-6);
  clock.advance(0.2);
  EXPECT_NEAR(view->presentationFrame().x(), 50, 1.5);
  EXPECT_NEAR(view->presentationFrame().width(), 150, 3);
  clock.advance(0.2);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(view->presentationFrame(), view->frame());
}

TEST_F(AnimationTest, InterruptedAnimationCompletesUnfinished) {
  std::optional<bool> first;
  View::animate(
      1.0, [&] { view->setAlpha(0); }, [&](bool f) { first = f; });
  clock.advance(0.5);
  const double midway = view->presentationAlpha();
  View::animate(
      1.0, 0, AnimationOptions::BeginFromCurrentState | AnimationOptions::CurveLinear,
      [&] { view->setAlpha(1); }, record());
  // Begins from what was on screen, not from the model.
  EXPECT_NEAR(view->presentationAlpha(), midway, 1e-6);
  base::RunLoop::main().runPending();
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  clock.advance(1.0);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
}

TEST_F(AnimationTest, RemovingOrDestroyingTheViewInterrupts) {
  View::animate(
      1.0,
      [&] {
        view->setCenter({500, 500});
      },
      record());
  view->removeAllAnimations();
  base::RunLoop::main().runPending();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(*finished);
  EXPECT_EQ(view->presentationCenter(), (gfx::Point{500, 500}));

  std::optional<bool> gone;
  auto doomed = View::make({0, 0, 10, 10});
  View::animate(
      1.0, [&] { doomed->setAlpha(0.2); }, [&](bool f) { gone = f; });
  doomed.reset();
  clock.advance(0.1);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
}

TEST_F(AnimationTest, NothingToAnimateStillCompletesAsynchronously) {
  View::animate(
      1.0, [] {}, record());
  EXPECT_FALSE(finished);
  base::RunLoop::main().runPending();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  // Setting the same value changes nothing either.
  finished.reset();
  View::animate(
      1.0, [&] { view->setAlpha(1); }, record());
  base::RunLoop::main().runPending();
  EXPECT_TRUE(finished.value_or(false));
}

TEST_F(AnimationTest, ChangesOutsideAnAnimationEndTheRunningOne) {
  View::animate(
      1.0, [&] { view->setAlpha(0); }, record());
  view->setAlpha(0.7);
  EXPECT_NEAR(view->presentationAlpha(), 0.7, 1e-9);
  base::RunLoop::main().runPending();
  EXPECT_FALSE(finished.value_or(true));
}

TEST_F(AnimationTest, SpringOvershootsAndSettles) {
  view->setCenter({0, 0});
  View::animateWithSpring(
      1.0, 0, 0.3, 0, AnimationOptions::None,
      [&] {
        view->setCenter({100, 0});
      },
      record());
  double peak = 0;
  for (int i = 0; i < 60; ++i) {
    clock.advance(1.0 / 60);
    peak = std::max(peak, view->presentationCenter().x);
  }
  EXPECT_GT(peak, 105);  // a soft spring overshoots
  clock.advance(0.1);
  EXPECT_TRUE(finished.value_or(false));
  EXPECT_EQ(view->presentationCenter().x, 100);
}

TEST_F(AnimationTest, KeyframesRunInTheirPartOfTheDuration) {
  View::animateKeyframes(
      1.0, 0, AnimationOptions::CurveLinear,
      [&] {
        View::addKeyframe(0, 0.5, [&] { view->setTransform(gfx::AffineTransform::scale(2, 2)); });
        View::addKeyframe(0.5, 0.5, [&] { view->setTransform({}); });
      },
      record());
  EXPECT_TRUE(view->transform().isIdentity());
  clock.advance(0.25);
  EXPECT_NEAR(view->presentationTransform().a, 1.5, 0.05);
  clock.advance(0.25);
  EXPECT_NEAR(view->presentationTransform().a, 2.0, 0.05);
  clock.advance(0.25);
  EXPECT_NEAR(view->presentationTransform().a, 1.5, 0.05);
  clock.advance(0.3);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(view->presentationTransform().isIdentity());
}

TEST_F(AnimationTest, LayerAnimationsLeaveTheModelAloneAndRepeat) {
  LayerAnimation blink = LayerAnimation::opacity(1, 0, 0.5);
  blink.autoreverses = true;
  blink.repeatCount = 1;
  blink.completion = record();
  view->addAnimation("blink", blink);
  EXPECT_EQ(view->animationKeys(), std::vector<std::string>{"blink"});
  clock.advance(0.5);
  EXPECT_NEAR(view->presentationAlpha(), 0, 0.02);
  clock.advance(0.5);
  EXPECT_NEAR(view->presentationAlpha(), 1, 0.02);
  clock.advance(0.5);
  EXPECT_NEAR(view->presentationAlpha(), 0, 0.02);
  EXPECT_FALSE(finished);
  clock.advance(0.5);
  EXPECT_TRUE(finished.value_or(false));
  EXPECT_EQ(view->alpha(), 1);

  LayerAnimation pop = LayerAnimation::scaleKeyframes({1, 1.2, 1}, 0.2);
  pop.repeatCount = -1;
  view->addAnimation("pop", pop);
  clock.advance(5);
  EXPECT_TRUE(view->isAnimating());
  view->removeAnimation("pop");
  EXPECT_FALSE(view->isAnimating());
  EXPECT_TRUE(view->presentationTransform().isIdentity());
}

TEST_F(AnimationTest, AnimatedViewsIgnoreTouchesUnlessAllowed) {
  auto root = View::make({0, 0, 300, 300});
  root->addSubview(view);
  View::animate(1.0, [&] { view->setAlpha(0.5); });
  EXPECT_EQ(root->hitTest({50, 50}), root);
  clock.advance(1.1);
  EXPECT_EQ(root->hitTest({50, 50}), view);
  View::animate(1.0, 0, AnimationOptions::AllowUserInteraction, [&] { view->setAlpha(1); });
  EXPECT_EQ(root->hitTest({50, 50}), view);
}

class Column : public View {
 public:
  std::shared_ptr<View> child = View::make();
  Column() : View(gfx::Rect{0, 0, 100, 100}) {}
  void layoutSubviews() override {
    View::layoutSubviews();
    if (!child->superview())
      addSubview(child);
    child->setFrame({0, 0, bounds().width(), 10});
  }
};

TEST_F(AnimationTest, LayoutSubviewsOptionAnimatesTheSubviewsToo) {
  auto column = std::make_shared<Column>();
  column->layoutIfNeeded();
  View::animate(1.0, 0, AnimationOptions::LayoutSubviews | AnimationOptions::CurveLinear, [&] {
    column->setFrame({0, 0, 200, 100});
  });
  EXPECT_EQ(column->child->frame().width(), 200);
  clock.advance(0.5);
  EXPECT_NEAR(column->child->presentationFrame().width(), 150, 2);
  clock.advance(0.6);
}

TEST_F(AnimationTest, BackgroundColourInterpolates) {
  view->setBackgroundColor(gfx::Color::blackColor());
  View::animate(1.0, 0, AnimationOptions::CurveLinear,
                [&] { view->setBackgroundColor(gfx::Color::whiteColor()); });
  clock.advance(0.5);
  EXPECT_NEAR(view->presentationBackgroundColor()->red(), 0.5, 0.02);
}

}  // namespace
}  // namespace ui
