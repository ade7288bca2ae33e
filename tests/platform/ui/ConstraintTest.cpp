/*
 * Tests constraint layout: each test gives views rules through makeConstraints, then
 * layoutIfNeeded on the superview turns them into frames that are checked against worked numbers.
 * The fixture adds two empty subviews to a 300×200 root before each test. Later tests cover
 * intrinsic size, changed constants under a manual clock, remade rules and inactive ones.
 */
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/View.h"

namespace ui {
namespace {

// Reports a fixed intrinsic size, so layout can take the size from it when the rules leave it
// open.
class FixedSizeView : public View {
 public:
  explicit FixedSizeView(gfx::Size size) : size_(size) {}
  gfx::Size intrinsicContentSize() const override { return size_; }

 private:
  gfx::Size size_;
};

class ConstraintTest : public ::testing::Test {
 protected:
  std::shared_ptr<View> root = View::make({0, 0, 300, 200});
  std::shared_ptr<View> a = View::make();
  std::shared_ptr<View> b = View::make();
  void SetUp() override {
    root->addSubview(a);
    root->addSubview(b);
  }
};

TEST_F(ConstraintTest, EdgesWithInsetsCentreAndFixedSize) {
  a->makeConstraints([&](ConstraintMaker& make) {
    // The insets act as top, left, bottom, right: x 20, y 10, width 300−20−40 = 240, height
    // 200−10−30 = 160.
    make.edges().equalTo(root).insets({10, 20, 30, 40});
  });
  b->makeConstraints([&](ConstraintMaker& make) {
    // The root's centre (150, 100) less half of 50×40 gives the origin (125, 80).
    make.center().equalTo(root);
    make.size().equalTo(gfx::Size{50, 40});
  });
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (gfx::Rect{20, 10, 240, 160}));
  EXPECT_EQ(b->frame(), (gfx::Rect{125, 80, 50, 40}));
}

TEST_F(ConstraintTest, SiblingOffsetsProportionsAndLimits) {
  a->makeConstraints([&](ConstraintMaker& make) {
    make.left().equalTo(12);
    make.top().equalTo(root).offset(8);
    make.width().equalTo(root).multipliedBy(0.5);
    make.height().equalTo(44);
  });
  // b sits to the right of a and may not grow below 30 points high.
  b->makeConstraints([&](ConstraintMaker& make) {
    // The left edge is a's right edge (12+150 = 162) plus 6, so 168; the right edge is 290, so the
    // width is 122.
    make.left().equalTo(a, LayoutAttribute::Right).offset(6);
    make.right().equalTo(root).offset(-10);
    make.centerY().equalTo(a);
    make.height().equalTo(10);
    // The lower limit beats the height of 10, so the height is 30; centred on a's middle (8+22 =
    // 30), y is 15.
    make.height().greaterThanOrEqualTo(30);
  });
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (gfx::Rect{12, 8, 150, 44}));
  EXPECT_EQ(b->frame(), (gfx::Rect{168, 15, 122, 30}));
  // Width follows the superview when it changes size.
  root->setFrame({0, 0, 400, 200});
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame().width(), 200);
  EXPECT_EQ(b->frame().maxX(), 390);
}

TEST_F(ConstraintTest, IntrinsicSizeFillsWhatRulesLeaveOpen) {
  auto label = std::make_shared<FixedSizeView>(gfx::Size{80, 20});
  root->addSubview(label);
  label->makeConstraints([&](ConstraintMaker& make) {
    // The rules fix only the right and bottom edges, so 80×20 comes from the intrinsic size:
    // 300−5−80 = 215 and 200−5−20 = 175.
    make.right().equalTo(root).offset(-5);
    make.bottom().equalTo(root).offset(-5);
  });
  root->layoutIfNeeded();
  EXPECT_EQ(label->frame(), (gfx::Rect{215, 175, 80, 20}));
}

TEST_F(ConstraintTest, ChangingAConstantRelaysOutAndCanAnimate) {
  base::ScopedManualClock clock;
  auto made = a->makeConstraints([&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.top().equalTo(root);
    make.size().equalTo(gfx::Size{10, 10});
  });
  root->layoutIfNeeded();
  // The first rule made (left) is changed.
  made.front()->setConstant(100);
  EXPECT_TRUE(root->needsLayout());
  // The frame takes its new value at once; the presentation frame reaches about half of it after
  // 0.5 s of the 1 s linear animation.
  View::animate(1.0, 0, AnimationOptions::CurveLinear, [&] { root->layoutIfNeeded(); });
  EXPECT_EQ(a->frame().x(), 100);
  clock.advance(0.5);
  EXPECT_NEAR(a->presentationFrame().x(), 50, 2);
  clock.advance(0.6);

  // Remake replaces every rule.
  a->remakeConstraints([&](ConstraintMaker& make) { make.edges().equalTo(root); });
  // edges() makes four rules.
  EXPECT_EQ(a->constraints().size(), 4u);
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame(), root->bounds());

  // An inactive rule is skipped.
  a->constraints()[0]->setActive(false);  // top
  a->setFrame({0, 33, 10, 10});
  root->layoutIfNeeded();
  // With top inactive, the bottom rule alone pins maxY to 200.
  EXPECT_EQ(a->frame().maxY(), 200);
}

}  // namespace
}  // namespace ui
