/*
 * Exercises the view tree's geometry, hit testing, subview ordering, window-move notifications,
 * layout scheduling, autoresizing and window snapshots. Each test builds a small tree with
 * View::make or a Window, changes one property, and checks frames, converted points, returned
 * views or sampled pixels against values worked out by hand. Helper subclasses record what the
 * framework calls on them (superview links, window callbacks, layout counts), so the order and
 * number of those calls can be asserted. Geometry is compared through tolerant helpers because
 * rotations give floating-point results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kEps = 1e-9;

// Compares with a 1e-6 tolerance, since a quarter turn leaves cosines near zero but not exactly
// zero.
void expectPoint(gfx::Point actual, gfx::Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6);
  EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

// Checks each component separately, so a failure names the one that differs.
void expectRect(const gfx::Rect& actual, const gfx::Rect& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

// Frame {10, 20, 100, 50}: bounds keep the size at origin zero, and the centre is (10 + 50, 20 +
// 25) = (60, 45); moving the centre to (0, 0) puts the origin at (-50, -25).
TEST(ViewGeometry, FrameBoundsAndCenterStayConsistent) {
  auto v = View::make({10, 20, 100, 50});
  expectRect(v->bounds(), {0, 0, 100, 50});
  expectPoint(v->center(), {60, 45});
  v->setCenter({0, 0});
  expectRect(v->frame(), {-50, -25, 100, 50});
  v->setBounds({5, 5, 20, 10});  // origin of bounds does not move the frame
  // A 20 x 10 bounds resizes the frame about the unchanged centre (0, 0), so its origin becomes
  // (-10, -5).
  expectRect(v->frame(), {-10, -5, 20, 10});
}

TEST(ViewGeometry, TransformAppliesAboutTheAnchorPoint) {
  auto v = View::make({0, 0, 100, 50});
  v->setTransform(gfx::AffineTransform::scale(2, 2));
  // With the default anchor in the middle, scaling by 2 about (50, 25) grows the frame outward on
  // every side: origin 50 - 100 = -50 and 25 - 50 = -25.
  expectRect(v->frame(), {-50, -25, 200, 100});
  expectRect(v->bounds(), {0, 0, 100, 50});  // bounds are untouched by the transform

  v->setTransform({});
  // The transform is cleared first so setCenter places the untransformed frame; anchor (0, 0)
  // makes the centre the top-left corner, so the later scale grows only right and down.
  v->setAnchorPoint({0, 0});
  v->setCenter({0, 0});
  v->setTransform(gfx::AffineTransform::scale(2, 2));
  expectRect(v->frame(), {0, 0, 200, 100});
}

TEST(ViewGeometry, ConvertPointsThroughRotatedAndScrolledViews) {
  auto root = View::make({0, 0, 400, 400});
  auto a = View::make({100, 100, 100, 100});
  auto b = View::make({10, 10, 20, 20});
  root->addSubview(a);
  a->addSubview(b);
  // Quarter turn about a's centre (150, 150).
  a->setTransform(gfx::AffineTransform::rotation(std::numbers::pi / 2));
  // a's local (0, 0) is its top-left corner, which now sits at the top-right.
  expectPoint(a->convertPointTo({0, 0}, root.get()), {200, 100});
  // The inverse conversion must bring the same point back to a's local origin.
  expectPoint(root->convertPointTo({200, 100}, a.get()), {0, 0});
  // b's frame is expressed in a's coordinates, so b's origin and a's local (10, 10) must land on
  // the same root point.
  expectPoint(b->convertPointTo({0, 0}, root.get()), a->convertPointTo({10, 10}, root.get()));
  // Round trip through a sibling tree.
  auto c = View::make({300, 0, 50, 50});
  root->addSubview(c);
  // c sits in a sibling branch, so the conversion climbs to the shared root and descends again;
  // the round trip must return (3, 4).
  const gfx::Point p = b->convertPointTo({3, 4}, c.get());
  expectPoint(c->convertPointTo(p, b.get()), {3, 4});
  // Scrolling: the bounds origin moves the content.
  a->setTransform({});
  // A bounds origin of y 30 shifts content up by 30: b's origin at a-local (10, 10) lands at root
  // (100 + 10, 100 + 10 - 30) = (110, 80).
  a->setBounds({0, 30, 100, 100});
  expectPoint(b->convertPointTo({0, 0}, root.get()), {110, 80});
  // Rect conversion answers the bounding box.
  expectRect(a->convertRectTo({0, 30, 10, 10}, root.get()), {100, 100, 10, 10});
}

TEST(ViewHitTest, FindsTheDeepestInteractiveViewUnderTransforms) {
  auto root = View::make({0, 0, 300, 300});
  auto panel = View::make({100, 100, 100, 100});
  auto button = View::make({0, 0, 50, 50});
  root->addSubview(panel);
  panel->addSubview(button);
  // (110, 110) is panel-local (10, 10), inside the button's 50 x 50.
  EXPECT_EQ(root->hitTest({110, 110}), button);
  // (180, 180) is panel-local (80, 80), past the button, so the panel itself answers.
  EXPECT_EQ(root->hitTest({180, 180}), panel);
  // A point inside root but in no subview returns root; one outside root's bounds returns null.
  EXPECT_EQ(root->hitTest({10, 10}), root);
  EXPECT_EQ(root->hitTest({-1, 10}), nullptr);

  // Scaled down about the centre (150, 150) to half: the panel covers 125...175.
  panel->setTransform(gfx::AffineTransform::scale(0.5, 0.5));
  // After the half scale, (110, 110) is left of the panel's 125...175 span, so only root is hit.
  EXPECT_EQ(root->hitTest({110, 110}), root);
  // Inverting the half scale about (150, 150): (130 - 150) / 0.5 + 50 = 10, which is inside the
  // button.
  EXPECT_EQ(root->hitTest({130, 130}), button);
  // (170, 170) maps to panel-local (90, 90), outside the button.
  EXPECT_EQ(root->hitTest({170, 170}), panel);

  // Hidden, transparent or non-interactive views and their subtrees let touches through.
  button->setHidden(true);
  // Hiding only the button makes the panel the answer at the same point.
  EXPECT_EQ(root->hitTest({130, 130}), panel);
  button->setHidden(false);
  panel->setAlpha(0);
  // Alpha 0 on the panel removes its whole subtree from hit testing, button included.
  EXPECT_EQ(root->hitTest({130, 130}), root);
  panel->setAlpha(1);
  panel->setUserInteractionEnabled(false);
  // Disabling interaction on the panel also skips the button beneath it.
  EXPECT_EQ(root->hitTest({130, 130}), root);
  panel->setUserInteractionEnabled(true);

  // Subviews outside their superview's bounds cannot be hit.
  auto outside = View::make({200, 200, 30, 30});
  panel->addSubview(outside);
  panel->setTransform({});
  // With identity transform the outside view spans root 300...330, beyond root's 300 x 300 bounds,
  // so no view is returned.
  EXPECT_EQ(root->hitTest({310, 310}), nullptr);
}

TEST(ViewTree, OrderingMovesAndOwnership) {
  auto root = View::make();
  auto a = View::make(), b = View::make(), c = View::make();
  root->addSubview(a);
  root->addSubview(b);
  // a is at index 0, so c inserted below it takes index 0: [c, a, b].
  root->insertSubviewBelow(c, a.get());
  ASSERT_EQ(root->subviews().size(), 3u);
  EXPECT_EQ(root->subviews()[0], c);
  // Order becomes [a, b, c].
  root->bringSubviewToFront(c.get());
  EXPECT_EQ(root->subviews().back(), c);
  // Order becomes [b, a, c].
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(root->subviews().front(), b);
  // b is taken out and put back just after a: [a, b, c].
  root->insertSubviewAbove(b, a.get());  // reordering an existing subview
  EXPECT_EQ((std::vector<std::shared_ptr<View>>{a, b, c}), root->subviews());
  // Inserting an existing subview at index 0 moves it: [c, a, b].
  root->insertSubview(c, 0);
  EXPECT_EQ(root->subviews().front(), c);

  // Moving to another superview takes it out of the first.
  auto other = View::make();
  // Adding to a new parent removes a from root, which keeps [c, b].
  other->addSubview(a);
  EXPECT_EQ(root->subviews().size(), 2u);
  EXPECT_EQ(a->superview(), other);

  // No cycles: a view cannot become a subview of its own descendant.
  a->addSubview(b);
  b->addSubview(other);
  EXPECT_EQ(other->superview(), nullptr);

  // The superview link is weak: once the parent is gone it reads null.
  std::weak_ptr<View> weakRoot = root;
  // Dropping the test's only strong reference frees root, since subviews hold their superview
  // weakly.
  root.reset();
  EXPECT_TRUE(weakRoot.expired());
  EXPECT_EQ(c->superview(), nullptr);
}

// A view that builds its subviews in its constructor, before anything owns it.
class SelfBuilding : public View {
 public:
  // addSubview runs here from inside the constructor; the test at 231 checks that card's superview
  // still resolves to the built view once it is owned.
  explicit SelfBuilding(const gfx::Rect& frame) : View(frame) {
    card = View::make({20, 30, 100, 100});
    addSubview(card);
    inner = View::make({10, 10, 50, 50});
    card->addSubview(inner);
  }
  // Public so tests can reach into the built tree.
  std::shared_ptr<View> card, inner;
};

TEST(ViewTree, SubviewsAddedInAConstructorKnowTheirPlaceInTheTree) {
  auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto built = std::make_shared<SelfBuilding>(gfx::Rect{0, 0, 320, 480});
  window->addSubview(built);
  EXPECT_EQ(built->card->superview(), built);
  // inner finds the window through card and the built view.
  EXPECT_EQ(built->inner->window(), window.get());
  // Points convert through the whole chain (a control's "inside" test depends on it).
  expectPoint(built->inner->convertPointTo({5, 5}, window.get()), {35, 45});
  // inner-local (5, 5) offsets by card's (10, 10) and inner's parent chain to window (35, 45); hit
  // testing there must return the deepest view, inner.
  EXPECT_EQ(window->hitTest({35, 45}), built->inner);
  // A change deep inside asks the window for a redraw.
  window->takeNeedsDisplay();
  built->inner->setBackgroundColor(gfx::Color::redColor());
  EXPECT_TRUE(window->needsDisplay());
  window->setHidden(true);
}

class WindowWatcher : public View {
 public:
  std::vector<std::string> log;
  // A null window means the view is leaving any window.
  void willMoveToWindow(Window* w) override { log.push_back(w ? "will:window" : "will:none"); }
  // Reads window() after the move, so it reports the new state.
  void didMoveToWindow() override { log.push_back(window() ? "did:window" : "did:none"); }
};

TEST(ViewTree, WindowMovesAreAnnouncedOnceBeforeAndAfter) {
  auto window = std::make_shared<Window>();
  auto holder = View::make();
  auto watcher = std::make_shared<WindowWatcher>();
  // holder has no window yet, so no callback fires.
  holder->addSubview(watcher);  // no window involved
  EXPECT_TRUE(watcher->log.empty());
  // Joining a window through an ancestor announces once before and once after to the descendant.
  window->addSubview(holder);
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"will:window", "did:window"}));
  watcher->log.clear();
  holder->removeFromSuperview();
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"will:none", "did:none"}));
}

TEST(ViewTree, TagsAndDescription) {
  auto root = View::make({0, 0, 10, 20});
  auto child = View::make();
  auto grandchild = View::make();
  grandchild->setTag(7);
  child->addSubview(grandchild);
  root->addSubview(child);
  // The search reaches grandchildren; an unused tag yields null.
  EXPECT_EQ(root->viewWithTag(7), grandchild);
  EXPECT_EQ(root->viewWithTag(8), nullptr);
  const std::string d = root->description();
  // rfind at position 0 checks that the description starts with the prefix.
  EXPECT_EQ(d.rfind("<View: 0x", 0), 0u) << d;
  EXPECT_NE(d.find("frame = (0 0; 10 20)"), std::string::npos) << d;
  grandchild->setHidden(true);
  EXPECT_NE(grandchild->description().find("tag = 7"), std::string::npos);
  EXPECT_NE(grandchild->description().find("hidden = YES"), std::string::npos);
}

class CountingView : public View {
 public:
  using View::View;
  int layouts = 0;
  // Runs the base layout before counting, so a count means a full layout happened.
  void layoutSubviews() override {
    View::layoutSubviews();
    ++layouts;
  }
};

TEST(ViewLayout, NeedsLayoutIsCoalescedAndSizeChangesTriggerIt) {
  auto v = std::make_shared<CountingView>(gfx::Rect{0, 0, 100, 100});
  // A fresh view starts needing layout, so the first call lays it out once.
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  // Two marks before a pass coalesce into a single layout.
  v->setNeedsLayout();
  v->setNeedsLayout();
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 2);
  // A width change marks the view for layout without an explicit setNeedsLayout.
  v->setFrame({0, 0, 120, 100});
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 3);
}

// A tree root > {a > a1, b > b1 > b2}, every view counting its layouts; `during` runs inside
// a's or b's layoutSubviews when set.
struct LayoutTree {
  struct Node : CountingView {
    using CountingView::CountingView;
    std::function<void()> during;
    void layoutSubviews() override {
      CountingView::layoutSubviews();
      // during is cleared before it runs, so each callback fires at most once even if it marks
      // views again.
      if (auto f = std::exchange(during, nullptr))
        f();
    }
  };
  std::shared_ptr<Node> root = make(), a = make(), a1 = make(), b = make(), b1 = make(),
                        b2 = make();
  LayoutTree() {
    a->addSubview(a1);
    b1->addSubview(b2);
    b->addSubview(b1);
    root->addSubview(a);
    root->addSubview(b);
    // A full layout at the end lets every case start with nothing pending.
    root->layoutIfNeeded();
  }
  static std::shared_ptr<Node> make() { return std::make_shared<Node>(gfx::Rect{0, 0, 10, 10}); }
};

TEST(ViewLayout, APassFromTheTopReachesEveryViewThatNeedsLayoutHoweverItWasMarked) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CountingView>(LayoutTree&)> mark;
    int passes;  // passes from the top until it is laid out again
  };
  const Case cases[] = {
      {"marked deep in a laid-out tree",
       [](LayoutTree& t) {
         t.b2->setNeedsLayout();
         return t.b2;
       },
       1},
      {"a detached subtree marked, then attached",
       [](LayoutTree& t) {
         // branch is laid out while detached, then leaf is marked and the branch attached; the
         // pending mark must reach root through its new parent.
         auto leaf = LayoutTree::make();
         auto branch = LayoutTree::make();
         branch->addSubview(leaf);
         branch->layoutIfNeeded();
         leaf->setNeedsLayout();
         t.b1->addSubview(branch);
         return leaf;
       },
       1},
      {"marked by a view laid out before it in the same pass",
       [](LayoutTree& t) {
         // a comes before b among root's subviews, so b2, marked while a lays out, is still
         // reached in the same pass.
         t.a->setNeedsLayout();
         t.a->during = [&t] { t.b2->setNeedsLayout(); };
         return t.b2;
       },
       1},
      {"marked by a view laid out after it in the same pass",
       [](LayoutTree& t) {
         // a1 sits under a, already visited by the time b lays out, so it waits for a second pass
         // from the top.
         t.b->setNeedsLayout();
         t.b->during = [&t] { t.a1->setNeedsLayout(); };
         return t.a1;
       },
       2},
      {"its own subtree laid out alone first, then marked again",
       [](LayoutTree& t) {
         // Laying out b1 alone clears the first mark; the second mark must still be found from
         // root.
         t.b2->setNeedsLayout();
         t.b1->layoutIfNeeded();
         t.b2->setNeedsLayout();
         return t.b2;
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutTree tree;
    auto view = c.mark(tree);
    // Counted after marking, since marking may itself lay views out.
    const int before = view->layouts;
    for (int pass = 0; pass < c.passes; ++pass)
      tree.root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, before + 1);
    EXPECT_FALSE(view->needsLayout());
    // One more pass with nothing marked must not lay the view out again.
    tree.root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, before + 1) << "laid out again with nothing asked";
  }
}

TEST(ViewLayout, AutoresizingFollowsTheSuperview) {
  auto root = View::make({0, 0, 100, 100});
  auto fill = View::make({10, 10, 80, 80});
  fill->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  auto corner = View::make({80, 80, 10, 10});
  corner->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
  root->addSubview(fill);
  root->addSubview(corner);
  // Root grows by 100 wide and 50 tall: fill's flexible size gives 80 + 100 = 180 and 80 + 50 =
  // 130; corner's flexible left and top margins move it to 80 + 100 = 180 and 80 + 50 = 130.
  root->setFrame({0, 0, 200, 150});
  expectRect(fill->frame(), {10, 10, 180, 130});
  expectRect(corner->frame(), {180, 130, 10, 10});
}

TEST(WindowSnapshot, RendersTheWindowAtScreenScale) {
  auto window = std::make_shared<Window>(gfx::Rect{0, 0, 20, 10});
  window->setBackgroundColor(gfx::Color::whiteColor());
  auto red = View::make({0, 0, 10, 10});
  red->setBackgroundColor(gfx::Color::redColor());
  window->addSubview(red);
  auto half = View::make({10, 0, 10, 10});
  half->setBackgroundColor(gfx::Color::blueColor());
  half->setAlpha(0.5);
  window->addSubview(half);
  // Scale 2 turns the 20 x 10 point window into 40 x 20 pixels.
  auto image = window->snapshotImage(2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_EQ(image->pixelHeight(), 20);
  // Pixel (5, 5) is point (2.5, 2.5), inside the red view.
  EXPECT_EQ(image->pixelAt(5, 5), gfx::Color::redColor());
  // Pixel (30, 10) is point (15, 5), inside the half view: blue at 0.5 over white gives red about
  // 0.5 and blue 1.
  const gfx::Color mixed = image->pixelAt(30, 10);
  EXPECT_NEAR(mixed.red(), 0.5, 0.02);
  EXPECT_NEAR(mixed.blue(), 1.0, 0.02);
  const auto png = window->snapshot(2);
  ASSERT_GT(png.size(), 8u);
  // The second byte of the PNG signature is 'P'.
  EXPECT_EQ(png[1], 'P');
  (void)kEps;
}

TEST(WindowSnapshot, ClipsRoundedCornersAndDrawsBorders) {
  auto window = std::make_shared<Window>(gfx::Rect{0, 0, 40, 40});
  window->setBackgroundColor(gfx::Color::whiteColor());
  auto clip = View::make({0, 0, 40, 40});
  clip->setCornerRadius(20);
  clip->setClipsToBounds(true);
  auto fill = View::make({0, 0, 40, 40});
  fill->setBackgroundColor(gfx::Color::blackColor());
  clip->addSubview(fill);
  window->addSubview(clip);
  auto image = window->snapshotImage(1);
  ASSERT_TRUE(image);
  // A radius of 20 on a 40 x 40 view makes a circle, and pixel (1, 1) lies outside it.
  EXPECT_EQ(image->pixelAt(1, 1), gfx::Color::whiteColor());  // cut away by the round corner
  EXPECT_EQ(image->pixelAt(20, 20), gfx::Color::blackColor());
  clip->setBorderWidth(2);
  clip->setBorderColor(gfx::Color::redColor());
  image = window->snapshotImage(1);
  // Pixel (20, 1) lies on the top edge within the 2-point border.
  const gfx::Color edge = image->pixelAt(20, 1);
  EXPECT_GT(edge.red(), 0.9);
  EXPECT_LT(edge.green(), 0.1);
}

TEST(WindowSnapshot, ShadowsMasksAndShapes) {
  auto window = std::make_shared<Window>(gfx::Rect{0, 0, 40, 40});
  window->setBackgroundColor(gfx::Color::whiteColor());
  auto box = View::make({10, 10, 20, 20});
  box->setBackgroundColor(gfx::Color::blackColor());
  box->setShadowColor(gfx::Color::redColor());
  box->setShadowOpacity(1);
  box->setShadowOffset({5, 5});
  box->setShadowRadius(0);
  window->addSubview(box);
  auto image = window->snapshotImage(1);
  EXPECT_EQ(image->pixelAt(20, 20), gfx::Color::blackColor());
  // The shadow is offset by 5, covering 15...35, so (33, 33) is past the box but inside a solid
  // shadow of radius 0.
  EXPECT_EQ(image->pixelAt(33, 33), gfx::Color::redColor());  // the shadow beyond the box
  EXPECT_EQ(image->pixelAt(5, 5), gfx::Color::whiteColor());
  box->removeFromSuperview();

  // A cut-out: the bounds minus an inscribed circle, by the even-odd rule.
  auto dim = View::make({0, 0, 40, 40});
  dim->setBackgroundColor(gfx::Color::blackColor());
  gfx::Path cut = gfx::Path::rect({0, 0, 40, 40});
  cut.addEllipse({10, 10, 20, 20});
  // Under even-odd the circle lies inside the rectangle and is counted twice, so it is cut out:
  // (20, 20) shows white, (2, 2) black.
  dim->setMask(MaskShape{cut, gfx::FillRule::EvenOdd});
  window->addSubview(dim);
  image = window->snapshotImage(1);
  EXPECT_EQ(image->pixelAt(20, 20), gfx::Color::whiteColor());
  EXPECT_EQ(image->pixelAt(2, 2), gfx::Color::blackColor());
  dim->removeFromSuperview();

  auto ring = std::make_shared<ShapeView>(gfx::Rect{0, 0, 40, 40});
  ring->setPath(gfx::Path::ellipse({4, 4, 32, 32}));
  // Without a fill the ring's centre stays the window's white.
  ring->setFillColor(std::nullopt);
  ring->setStrokeColor(gfx::Color::blueColor());
  ring->setLineWidth(4);
  window->addSubview(ring);
  image = window->snapshotImage(1);
  EXPECT_EQ(image->pixelAt(20, 20), gfx::Color::whiteColor());
  // The 4-point stroke is centred on the ellipse's top at y 4, so (20, 4) is blue.
  EXPECT_GT(image->pixelAt(20, 4).blue(), 0.9);
  EXPECT_LT(image->pixelAt(20, 4).red(), 0.1);
}

}  // namespace
}  // namespace ui
