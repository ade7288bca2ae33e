/*
 * Checks which parts of a window are drawn again after changes: placeVideos walks the views and
 * takeDirtyRects hands out the rectangles, and each test asserts that they cover a changed view's
 * old and new place while staying far smaller than the window. The fixture runs a manual clock and
 * the main run loop, and settle() drains pending tasks, layout, the needs-display flag and the
 * dirty rects, so each case starts with nothing to draw. Further tests cover animation frames,
 * scrolling rows that float over video, merging many small rects, the whole-window case and where
 * a VideoView is placed given covers, clipping and hiding, plus VideoView::place's fill and fit
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// True when inner lies within outer, edges included.
bool holds(const gfx::Rect& outer, const gfx::Rect& inner) {
  return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
         outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

// Grows a bounding box with unionWith over every rect.
gfx::Rect unionOf(const std::vector<gfx::Rect>& rects) {
  gfx::Rect u;
  for (const auto& r : rects)
    u = u.unionWith(r);
  return u;
}

// Sums areas without removing overlaps, so overlapping rects count twice and the bounds checked
// against it are conservative.
double areaOf(const std::vector<gfx::Rect>& rects) {
  double a = 0;
  for (const auto& r : rects)
    a += r.width() * r.height();
  return a;
}

// Formats rects for failure messages only.
std::string describe(const std::vector<gfx::Rect>& rects) {
  std::string out;
  for (const auto& r : rects)
    out += "(" + std::to_string(r.x()) + " " + std::to_string(r.y()) + "; " +
           std::to_string(r.width()) + " " + std::to_string(r.height()) + ") ";
  return out;
}

// A window of 300 x 300 points on a screen whose frames are shown (as every test starts), with a
// still view in it; each test starts once everything so far was drawn.
class WindowDirtyRectTest : public ::testing::Test {
 protected:
  // Time moves only on clock.advance, so animation frames fall at known points.
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 300));
  std::shared_ptr<View> box = View::make({20, 30, 40, 50});

  void SetUp() override {
    window->addSubview(box);
    settle();
  }
  // Removes animations started on box so none carries past the test.
  void TearDown() override {
    box->removeAllAnimations();
    clock.advance(10);
  }
  // Tasks run first because they may change views, layout next because it may move them, then both
  // the flag and the rects are taken.
  void settle() {
    base::RunLoop::main().runPending();
    window->layoutIfNeeded();
    window->takeNeedsDisplay();
    takeDirty();
  }
  // What is to be drawn again, as a showing takes it: after the walk that finds the views (a
  // view found for the first time is marked by it).
  std::vector<gfx::Rect> takeDirty() {
    window->placeVideos();
    return window->takeDirtyRects();
  }
};

// What a change marks: where the view was and where it is, a little margin for antialiased
// edges, and nothing far from them.
TEST_F(WindowDirtyRectTest, AChangeRedrawsOnlyWhereTheViewWasAndIs) {
  // Each mustHold rect must lie wholly inside at least one dirty rect.
  struct Case {
    const char* name;
    std::function<void(View&)> change;
    std::vector<gfx::Rect> mustHold;
  };
  const std::vector<Case> cases = {
      {"a colour",
       [](View& v) { v.setBackgroundColor(gfx::Color::redColor()); },
       {{20, 30, 40, 50}}},
      {"a move",
       [](View& v) {
         // A 40 x 50 view centred at (200, 200) has origin (180, 175).
         v.setCenter({200, 200});
       },
       {{20, 30, 40, 50}, {180, 175, 40, 50}}},
      {"a new size",
       [](View& v) {
         v.setFrame({20, 30, 10, 10});
       },
       {{20, 30, 40, 50}}},
      {"hidden", [](View& v) { v.setHidden(true); }, {{20, 30, 40, 50}}},
      {"a fade", [](View& v) { v.setAlpha(0.5); }, {{20, 30, 40, 50}}},
      {"a turn",
       [](View& v) { v.setTransform(gfx::AffineTransform::rotation(0.5)); },
       {{20, 30, 40, 50}}},
      {"removed", [](View& v) { v.removeFromSuperview(); }, {{20, 30, 40, 50}}},
      {"a subview added",
       [](View& v) {
         // The subview at (5, 5) in a view at (20, 30) sits at window (25, 35).
         v.addSubview(View::make({5, 5, 10, 10}));
       },
       {{25, 35, 10, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view per case keeps one case's change out of the next.
    auto view = View::make({20, 30, 40, 50});
    window->addSubview(view);
    settle();
    c.change(*view);
    // Every change must raise the needs-display flag.
    EXPECT_TRUE(window->takeNeedsDisplay());
    const auto dirty = takeDirty();
    for (const auto& r : c.mustHold) {
      bool held = false;
      for (const auto& d : dirty)
        held = held || holds(d, r);
      EXPECT_TRUE(held) << describe(dirty);
    }
    // Generous for margins, far below the 90,000 points of the window.
    EXPECT_LT(areaOf(dirty), 2 * (60 * 70 + 60 * 70)) << describe(dirty);
    // A second take right after must be empty.
    EXPECT_TRUE(takeDirty().empty()) << "taken once";
    view->removeFromSuperview();
    settle();
  }
}

TEST_F(WindowDirtyRectTest, AnAnimationRedrawsWhereItsViewPassesNotTheWindow) {
  // A one-second move of the 40 x 50 box; each 0.25 step is a quarter of the way.
  View::animate(1.0, [&] { box->setCenter({240, 55}); });
  // Clears what setting up the animation marked, so each step sees only its own frame.
  settle();
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    clock.advance(0.25);
    const auto dirty = takeDirty();
    ASSERT_FALSE(dirty.empty());
    // Each frame marks the last place and the next: a strip along the path, not the window.
    EXPECT_LT(areaOf(dirty), 2 * 64 * 54 + 5000) << describe(dirty);
    // presentationFrame is where the box is drawn mid-flight; the dirty union must cover it.
    EXPECT_TRUE(holds(unionOf(dirty), box->presentationFrame())) << describe(dirty);
  }
}

// A list that grows at rest (a row a comment) redraws the new row, not all the list covers; a
// text view whose text grows redraws its text.
TEST_F(WindowDirtyRectTest, AGrowingListRedrawsItsNewRowNotAllItCovers) {
  auto list = std::make_shared<ScrollView>(gfx::Rect(0, 100, 300, 200));
  window->addSubview(list);
  settle();
  list->setContentSize({300, 400});
  auto row = View::make({0, 0, 300, 20});
  row->setBackgroundColor(gfx::Color::redColor());
  list->addSubview(row);
  settle();
  // The next row sits at content y 20, which is window y 100 + 20 = 120.
  list->setContentSize({300, 420});
  auto next = View::make({0, 20, 300, 20});
  next->setBackgroundColor(gfx::Color::redColor());
  list->addSubview(next);
  // Layout without settle, so the row's dirty rect is still there to take.
  window->layoutIfNeeded();
  const auto dirty = takeDirty();
  EXPECT_TRUE(holds(unionOf(dirty), {0, 120, 300, 20})) << describe(dirty);
  // Under 300 x 30 is the 20-point row plus a margin, not the list's 200 points.
  EXPECT_LT(areaOf(dirty), 300 * 30) << describe(dirty);

  auto text = std::make_shared<TextView>(gfx::Rect(0, 0, 200, 100));
  window->addSubview(text);
  text->setText("one");
  settle();
  text->setText("one\ntwo\nthree");
  window->layoutIfNeeded();
  // Three lines are expected within the top 60 points.
  EXPECT_TRUE(holds(unionOf(takeDirty()), {0, 0, 200, 60}));
}

// A strip that scrolls rows floating over a video (banners rising through it) redraws its own
// place only: the rows are pictures of their own, moved, not drawn into the window again. A row
// that does not float is drawn again wherever it reaches.
TEST_F(WindowDirtyRectTest, AScrollRedrawsTheRowsThatDoNotFloatNotThoseThatDo) {
  for (const bool floats : {true, false}) {
    SCOPED_TRACE(floats ? "floating rows" : "rows in place");
    auto strip = std::make_shared<ScrollView>(gfx::Rect(0, 100, 300, 40));
    // Rows below the 40-point strip still show, so a row reaching below would be drawn there.
    strip->setClipsToBounds(false);
    strip->setContentSize({300, 120});
    auto first = View::make({0, 0, 300, 40});
    // This row starts at content y 80, window y 180, before scrolling.
    auto below = View::make({0, 80, 300, 40});
    for (const auto& row : {first, below}) {
      row->setBackgroundColor(gfx::Color::redColor());
      row->setFloatsOverVideo(floats);
      strip->addSubview(row);
    }
    window->addSubview(strip);
    settle();
    // An offset of 40 moves it to 140.
    strip->setContentOffset({0, 40});
    window->layoutIfNeeded();
    EXPECT_TRUE(window->takeNeedsDisplay());
    const auto dirty = takeDirty();
    // The row below lies at 140-180 in the window once scrolled, and at 180-220 before.
    const bool reachesBelow = holds(unionOf(dirty), {0, 180, 300, 40});
    // Only rows that do not float leave their old place at 180 marked.
    EXPECT_EQ(reachesBelow, !floats) << describe(dirty);
    strip->removeFromSuperview();
    settle();
  }
}

TEST_F(WindowDirtyRectTest, PlacesApartStayApartAndManyAreMergedIntoFew) {
  box->setBackgroundColor(gfx::Color::redColor());
  auto far = View::make({250, 250, 20, 20});
  window->addSubview(far);
  settle();
  box->setBackgroundColor(gfx::Color::blueColor());
  far->setBackgroundColor(gfx::Color::blueColor());
  // Two small views far apart must stay two rects.
  const auto two = takeDirty();
  EXPECT_EQ(two.size(), 2u) << "one place spanning both would redraw most of the window";

  std::vector<std::shared_ptr<View>> crowd;
  for (int i = 0; i < 20; ++i) {
    // Twenty 8 x 8 views every 14 points along the diagonal.
    crowd.push_back(View::make({double(i * 14), double(i * 14), 8, 8}));
    window->addSubview(crowd.back());
  }
  settle();
  for (auto& v : crowd)
    v->setBackgroundColor(gfx::Color::greenColor());
  const auto merged = takeDirty();
  // At most six rects, yet together they still cover every frame.
  EXPECT_LE(merged.size(), 6u);
  for (auto& v : crowd)
    EXPECT_TRUE(holds(unionOf(merged), v->frame()));
}

TEST_F(WindowDirtyRectTest, TheWholeWindowIsDrawnWhereNothingPresentsItOrWhenAskedForAll) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "asked for all" : "headless");
    if (shown) {
      FrameSource::reset();
      window->setNeedsDisplay();
    } else {
      // With a null source installed the window cannot track what was shown.
      FrameSource::install(nullptr);
    }
    box->setBackgroundColor(shown ? gfx::Color::redColor() : gfx::Color::blueColor());
    const auto dirty = takeDirty();
    ASSERT_EQ(dirty.size(), 1u);
    // In both cases exactly one rect, the whole 300 x 300 window, is returned.
    EXPECT_EQ(dirty[0], gfx::Rect(0, 0, 300, 300));
  }
}

TEST_F(WindowDirtyRectTest, ChangesInsideAHiddenViewOrOutsideTheWindowRedrawNothing) {
  auto hidden = View::make({0, 0, 100, 100});
  auto inside = View::make({10, 10, 10, 10});
  hidden->addSubview(inside);
  hidden->setHidden(true);
  auto outside = View::make({400, 400, 10, 10});
  window->addSubview(hidden);
  window->addSubview(outside);
  settle();
  inside->setBackgroundColor(gfx::Color::redColor());
  outside->setBackgroundColor(gfx::Color::redColor());
  // Neither a view inside a hidden parent nor one past the window's edge raises the flag or leaves
  // a rect.
  EXPECT_FALSE(window->needsDisplay());
  EXPECT_TRUE(takeDirty().empty());
}

// A picture source that counts nothing but is there.
class StillVideo : public VideoView {
 public:
  using VideoView::VideoView;
  // Supplies no picture; the test drives arrivals itself.
  std::shared_ptr<const VideoPlanes> picture() const override { return nullptr; }
  // Exposes pictureArrived so a test can signal a new picture.
  void arrive() { pictureArrived(); }

 protected:
  void drawPicture(gfx::Canvas&) override {}
};

TEST_F(WindowDirtyRectTest, AVideoIsPlacedOnlyWhereItCanBeSeen) {
  struct Case {
    const char* name;
    std::function<void(View& root, View& video)> arrange;
    bool placed;
  };
  // Builds an arrange step that adds a white view over the video, optionally adjusted by tweak.
  const auto cover = [](gfx::Rect frame, std::function<void(View&)> tweak = nullptr) {
    return [frame, tweak](View& root, View&) {
      auto c = View::make(frame);
      c->setBackgroundColor(gfx::Color::whiteColor());
      if (tweak)
        tweak(*c);
      // Added after the video, so it lies above it.
      root.addSubview(c);
    };
  };
  const std::vector<Case> cases = {
      {"alone", [](View&, View&) {}, true},
      {"hidden", [](View&, View& v) { v.setHidden(true); }, false},
      {"in a hidden view", [](View& root, View&) { root.setHidden(true); }, false},
      {"transparent", [](View& root, View&) { root.setAlpha(0); }, false},
      {"out of the window",
       [](View&, View& v) {
         v.setFrame({400, 0, 50, 50});
       },
       false},
      {"under an opaque screen", cover({0, 0, 300, 300}), false},
      {"under an opaque view just its size", cover({10, 10, 100, 100}), false},
      {"under a translucent screen", cover({0, 0, 300, 300}, [](View& c) { c.setAlpha(0.5); }),
       true},
      {"under a clear screen",
       cover({0, 0, 300, 300}, [](View& c) { c.setBackgroundColor(gfx::Color::clearColor()); }),
       true},
      {"under a rounded card", cover({0, 0, 300, 300}, [](View& c) { c.setCornerRadius(8); }),
       true},
      {"half covered", cover({0, 0, 60, 300}), true},
      {"under a turned card",
       cover({0, 0, 300, 300},
             [](View& c) { c.setTransform(gfx::AffineTransform::rotation(0.3)); }),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = View::make({0, 0, 300, 300});
    auto video = std::make_shared<StillVideo>(gfx::Rect(10, 10, 100, 100));
    root->addSubview(video);
    window->addSubview(root);
    c.arrange(*root, *video);
    settle();
    // Returns one entry for each video placed in this walk.
    const auto placed = window->placeVideos();
    ASSERT_EQ(placed.size(), c.placed ? 1u : 0u);
    EXPECT_EQ(video->isShown(), c.placed);
    if (c.placed) {
      EXPECT_EQ(placed[0].view, video);
      // root sits at the window's origin, so the frame matches the video's own.
      EXPECT_EQ(placed[0].frame, gfx::Rect(10, 10, 100, 100));
    }
    // A picture of a view that cannot be seen wakes nothing.
    video->arrive();
    base::RunLoop::main().runPending();
    // A picture raises needs-display only for a placed video.
    EXPECT_EQ(window->takeNeedsDisplay(), c.placed);
    EXPECT_TRUE(takeDirty().empty()) << "a picture redraws no view";
    root->removeFromSuperview();
    settle();
  }
}

TEST_F(WindowDirtyRectTest, AVideoIsCutToTheViewsThatClipIt) {
  auto clip = View::make({50, 50, 100, 100});
  clip->setClipsToBounds(true);
  auto video = std::make_shared<StillVideo>(gfx::Rect(-20, 40, 200, 100));
  clip->addSubview(video);
  window->addSubview(clip);
  settle();
  const auto placed = window->placeVideos();
  ASSERT_EQ(placed.size(), 1u);
  // clip at (50, 50) and the video at (-20, 40) give window (30, 90), size 200 x 100.
  EXPECT_EQ(placed[0].frame, gfx::Rect(30, 90, 200, 100));
  // Cut to clip's 50...150 on both axes: x 50...150 is 100 wide, y 90...150 is 60 tall.
  EXPECT_EQ(placed[0].visible, gfx::Rect(50, 90, 100, 60));
}

TEST(VideoViewPlace, APictureFillsOrFitsTheBoundsAboutTheirMiddle) {
  struct Case {
    const char* name;
    gfx::Size picture;
    gfx::Rect bounds;
    bool fill;
    gfx::Rect source;
    gfx::Rect destination;
  };
  const std::vector<Case> cases = {
      {"fill, wider picture",
       {200, 100},
       {0, 0, 100, 100},
       true,
       {50, 0, 100, 100},
       {0, 0, 100, 100}},
      {"fill, taller picture",
       {100, 400},
       {10, 10, 100, 200},
       true,
       {0, 100, 100, 200},
       {10, 10, 100, 200}},
      {"fit, wider picture",
       {200, 100},
       {0, 0, 100, 100},
       false,
       {0, 0, 200, 100},
       {0, 25, 100, 50}},
      {"same shape", {50, 100}, {0, 0, 100, 200}, true, {0, 0, 50, 100}, {0, 0, 100, 200}},
      {"no picture", {0, 0}, {0, 0, 100, 100}, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fill crops the picture to the bounds' shape about its middle: 200 x 100 into 100 x 100 takes
    // source x 50...150. Fit scales the whole picture in: 200 x 100 at half size is 100 x 50,
    // centred at y 25. A 0 x 0 picture yields empty rects.
    const auto p = VideoView::place(c.picture, c.bounds, c.fill);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.destination, c.destination);
  }
}

}  // namespace
}  // namespace ui
