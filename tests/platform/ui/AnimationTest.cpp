#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ClockFrames.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/FrameSource.h"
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

// A headless run has no frame source: nothing ticks sixty times a second, yet a picture drawn
// shows the animation where the clock has it, completions keep their moment, and a source
// installed mid-way takes the animation over from the present.
TEST_F(AnimationTest, WithoutFramesPicturesAndEndsStillFollowTheClock) {
  Animator& animator = Animator::shared();
  auto draw = [&] {
    gfx::ImageContext context({100, 100}, 1.0, true);
    view->renderContent(context.canvas());
  };

  FrameSource::install(nullptr);
  view->setAlpha(0);
  View::animate(
      1.0, 0, AnimationOptions::CurveLinear, [&] { view->setAlpha(1); }, record());
  EXPECT_FALSE(animator.isDisplayLinkRunning());
  clock.advance(0.5);
  EXPECT_NEAR(view->presentationAlpha(), 0, 1e-9);  // no frame has looked since the start
  draw();
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
  EXPECT_FALSE(finished);
  clock.advance(0.5);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  EXPECT_EQ(view->presentationAlpha(), 1);
  EXPECT_FALSE(view->isAnimating());

  finished.reset();
  View::animate(
      1.0, 0, AnimationOptions::CurveLinear, [&] { view->setAlpha(0); }, record());
  clock.advance(0.25);
  FrameSource::install(std::make_shared<ClockFrames>());
  EXPECT_TRUE(animator.isDisplayLinkRunning());
  EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
  clock.advance(0.25);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.02);  // ticked by frames again
  clock.advance(0.5);
  ASSERT_TRUE(finished);
  EXPECT_FALSE(animator.isDisplayLinkRunning());
}

// Without frames only the end ticks end animations, and one is booked at a time: each booking
// must still end every animation at its own moment, in whatever order they were started.
TEST_F(AnimationTest, WithoutFramesEachAnimationEndsAtItsOwnMoment) {
  struct Case {
    const char* name;
    std::vector<double> durations;
    int interrupted;  // index ended by a plain change at 0.05, or -1
  };
  const Case cases[] = {
      {"later ends first", {0.3, 0.2, 0.1}, -1},
      {"earlier ends first", {0.1, 0.2, 0.3}, -1},
      {"the same end twice", {0.2, 0.2, 0.1}, -1},
      {"the earliest interrupted", {0.3, 0.1, 0.2}, 1},
  };
  FrameSource::install(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double start = base::Clock::current().monotonic();
    std::vector<std::shared_ptr<View>> views;
    std::vector<std::optional<std::pair<double, bool>>> ended(c.durations.size());
    for (size_t i = 0; i < c.durations.size(); ++i) {
      views.push_back(View::make({0, 0, 10, 10}));
      views[i]->setAlpha(0);
      View::animate(
          c.durations[i], 0, AnimationOptions::CurveLinear, [&] { views[i]->setAlpha(1); },
          [&, i](bool finished) {
            ended[i] = {base::Clock::current().monotonic() - start, finished};
          });
    }
    for (int step = 1; step <= 50; ++step) {
      clock.advance(0.01);
      if (step == 5 && c.interrupted >= 0)
        views[c.interrupted]->setAlpha(0.5);
    }
    for (size_t i = 0; i < c.durations.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(ended[i]);
      if (static_cast<int>(i) == c.interrupted) {
        EXPECT_FALSE(ended[i]->second);
        EXPECT_NEAR(ended[i]->first, 0.05, 1e-9);
        continue;
      }
      EXPECT_TRUE(ended[i]->second);
      EXPECT_NEAR(ended[i]->first, c.durations[i], 1e-9);
      EXPECT_FALSE(views[i]->isAnimating());
    }
  }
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

// A crowd of views, each moving and fading in its own block with a pulse on top: a change to one
// view ends exactly the tracks it should, and every other view goes on as before.
struct CrowdCase {
  const char* name;
  std::function<void(std::shared_ptr<View>&)> change;
  size_t tracksLeft;  // of the changed view
  bool blockEndsAtOnce;
  bool blockFinished;  // what its block's completion says
  double alpha;        // what it shows halfway
  double centerX;
};

TEST_F(AnimationTest, AChangeInACrowdEndsOnlyItsOwnTracks) {
  const std::vector<CrowdCase> cases = {
      {"plain alpha change ends the block's fade, not the pulse", [](auto& v) { v->setAlpha(0.9); },
       2, false, false, 0.3, 50},
      {"plain centre change keeps the later pulse above the fade",
       [](auto& v) {
         v->setCenter(gfx::Point{7, 0});
       },
       2, false, false, 0.3, 7},
      {"removing the pulse uncovers the fade", [](auto& v) { v->removeAnimation("pulse"); }, 2,
       false, true, 0.5, 50},
      {"removing all shows the model", [](auto& v) { v->removeAllAnimations(); }, 0, true, false, 0,
       100},
      {"destroying the view ends its tracks (a new one takes its slot)",
       [](auto& v) {
         v.reset();
         v = View::make({-50, -50, 100, 100});
       },
       0, true, false, 1, 0},
  };
  constexpr size_t kViews = 40, kChanged = 17;
  for (const CrowdCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<View>> views;
    std::vector<std::optional<bool>> done(kViews);
    for (size_t i = 0; i < kViews; ++i) {
      views.push_back(View::make({-50, -50, 100, 100}));
      View::animate(
          1.0, 0, AnimationOptions::CurveLinear,
          [&] {
            views[i]->setCenter({100, 0});
            views[i]->setAlpha(0);
          },
          [&done, i](bool f) { done[i] = f; });
      views[i]->addAnimation("pulse", LayerAnimation::opacity(0.2, 0.4, 1.0));
    }
    ASSERT_EQ(Animator::shared().runningCount(), 3 * kViews);

    c.change(views[kChanged]);
    EXPECT_EQ(Animator::shared().runningCount(), 3 * (kViews - 1) + c.tracksLeft);
    base::RunLoop::main().runPending();
    for (size_t i = 0; i < kViews; ++i) {
      const std::optional<bool> expected =
          i == kChanged && c.blockEndsAtOnce ? std::optional<bool>(c.blockFinished) : std::nullopt;
      EXPECT_EQ(done[i], expected) << i;
    }

    clock.advance(0.5);
    for (size_t i = 0; i < kViews; ++i) {
      if (i == kChanged) {
        EXPECT_EQ(views[i]->isAnimating(), c.tracksLeft > 0);
        EXPECT_NEAR(views[i]->presentationAlpha(), c.alpha, 0.02);
        EXPECT_NEAR(views[i]->presentationCenter().x, c.centerX, 1);
        continue;
      }
      EXPECT_NEAR(views[i]->presentationAlpha(), 0.3, 0.02) << i;
      EXPECT_NEAR(views[i]->presentationCenter().x, 50, 1) << i;
    }

    clock.advance(0.6);
    for (size_t i = 0; i < kViews; ++i)
      EXPECT_EQ(done[i], std::optional<bool>(i != kChanged || c.blockFinished)) << i;
    EXPECT_EQ(Animator::shared().runningCount(), 0u);
    // Likely where a destroyed view was: nothing of that view's may carry over.
    EXPECT_FALSE(View::make({-50, -50, 100, 100})->isAnimating());
  }
}

// A window that shows thirty frames a second has its links tick thirty times, also one that
// was already running when it came; where nothing shows frames a link still ticks sixty times a
// second, so that what moves by links alone (a scroll view coasting) comes to its end.
TEST_F(AnimationTest, DisplayLinksTickAtTheFrameSourcesInterval) {
  std::vector<double> ticks;
  auto link = DisplayLink::make([&](DisplayLink& l) { ticks.push_back(l.timestamp()); });
  link->start();
  clock.advance(0.5);
  EXPECT_EQ(ticks.size(), 30u);
  EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);

  FrameSource::install(std::make_shared<ClockFrames>(1.0 / 30));
  ticks.clear();
  clock.advance(1.0);
  EXPECT_NEAR(double(ticks.size()), 30, 1) << "the new interval from the next tick on";
  EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 30);

  FrameSource::install(nullptr);
  ticks.clear();
  clock.advance(1.0);
  EXPECT_NEAR(double(ticks.size()), 60, 1) << "none shows frames";
  EXPECT_DOUBLE_EQ(link->duration(), FrameSource::kDefaultFrameInterval);

  for (const double bad : {0.0, -1.0, std::nan("")})
    EXPECT_DOUBLE_EQ(ClockFrames(bad).frameInterval(), FrameSource::kDefaultFrameInterval);
  link->invalidate();
}

// The test form of a source that shows frames itself, as the host's window does: one frame at
// each call.
class ShownFrames final : public FrameSource {
 public:
  double frameInterval() const override { return kDefaultFrameInterval; }
  bool ticksLinks() const override { return true; }
  static bool waiting() { return linksWaiting(); }
  static void frame() { tickLinks(); }
};

// Where the source makes the frames, links tick at its frames only, each running link once a
// frame, and an animation ends at the first frame after its end with no wake-up of its own;
// links that ran on timers change over at once, and back.
TEST_F(AnimationTest, WhereTheSourceMakesTheFramesLinksTickAtThem) {
  int early = 0, late = 0;
  auto before = DisplayLink::make([&](DisplayLink&) { ++early; });
  before->start();
  FrameSource::install(std::make_shared<ShownFrames>());
  auto after = DisplayLink::make([&](DisplayLink&) { ++late; });
  after->start();
  EXPECT_TRUE(ShownFrames::waiting());
  clock.advance(0.5);
  EXPECT_EQ(early + late, 0) << "no timer of their own";
  ShownFrames::frame();
  ShownFrames::frame();
  EXPECT_EQ(early, 2);
  EXPECT_EQ(late, 2);
  before->setPaused(true);
  ShownFrames::frame();
  EXPECT_EQ(early, 2) << "a paused link is not ticked";
  EXPECT_EQ(late, 3);

  view->setAlpha(0);
  View::animate(
      0.25, 0, AnimationOptions::CurveLinear, [&] { view->setAlpha(1); }, record());
  clock.advance(0.3);
  EXPECT_FALSE(finished) << "ended by a frame, not a timer";
  ShownFrames::frame();
  ASSERT_TRUE(finished);
  EXPECT_EQ(view->presentationAlpha(), 1);
  EXPECT_FALSE(Animator::shared().isDisplayLinkRunning());

  const int byFrames = late;
  FrameSource::install(std::make_shared<ClockFrames>());
  clock.advance(0.5);
  EXPECT_NEAR(double(late - byFrames), 30, 1) << "back on its timer, sixty a second";
  after->invalidate();
  EXPECT_FALSE(ShownFrames::waiting());
}

}  // namespace
}  // namespace ui
