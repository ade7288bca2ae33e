#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace ui {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  base::ScopedManualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  void SetUp() override { window->makeKeyAndVisible(); }
  void TearDown() override {
    window->endEditing(true);
    clock.advance(1);
    window->setHidden(true);
  }
  void tapAt(gfx::Point p) {
    window->sendTouch(TouchPhase::Began, p);
    window->sendTouch(TouchPhase::Ended, p);
    clock.advance(0.5);  // no double taps between tests' taps
  }
  void tap(const View& v) {
    const gfx::Rect b = v.bounds();
    tapAt(v.convertPointTo({b.midX(), b.midY()}, nullptr));
  }
};

TEST_F(ControlsTest, LabelMeasuresWrappedAndChineseText) {
  auto label = std::make_shared<Label>();
  label->setFont(gfx::Font::systemFont(17));
  label->setText("直播开始了");
  const gfx::Size one = label->sizeThatFits({0, 0});
  EXPECT_GT(one.width, 5 * 17 * 0.8);
  EXPECT_GT(one.height, 17);
  label->setNumberOfLines(0);
  const gfx::Size wrapped = label->sizeThatFits({one.width / 2, 0});
  EXPECT_GE(wrapped.height, 2 * one.height - 1);
  EXPECT_LE(wrapped.width, one.width / 2);
  label->setNumberOfLines(1);
  label->setText("");
  EXPECT_EQ(label->sizeThatFits({100, 100}), (gfx::Size{0, 0}));
  EXPECT_EQ(label->className(), "Label");
}

// A label measured once and changed in any way that moves its text measures as a label made
// with the change does: no measure of the text before stands for the text after.
TEST_F(ControlsTest, ALabelMeasuresAgainAfterEachChangeOfItsText) {
  const auto made = [] {
    auto label = std::make_shared<Label>();
    label->setFont(gfx::Font::systemFont(15));
    label->setText("观众甲 赠 飞机 x1314");
    return label;
  };
  struct Case {
    const char* change;
    std::function<void(Label&)> apply;
    double width;  // measured for
  };
  const std::vector<Case> cases = {
      {"text", [](Label& l) { l.setText("主播晚上好"); }, 0},
      {"font", [](Label& l) { l.setFont(gfx::Font::boldSystemFont(22)); }, 0},
      {"attributed text",
       [](Label& l) {
         gfx::TextAttributes a;
         a.font = gfx::Font::systemFont(30);
         l.setAttributedText(gfx::AttributedString("观众甲", a));
       },
       0},
      {"lines", [](Label& l) { l.setNumberOfLines(0); }, 60},
      {"line breaks",
       [](Label& l) {
         l.setNumberOfLines(2);
         l.setLineBreakMode(gfx::LineBreakMode::WordWrap);
       },
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    auto label = made();
    const gfx::Size before = label->sizeThatFits({c.width, 0});
    EXPECT_EQ(label->sizeThatFits({c.width, 0}), before) << "measured again the same";
    c.apply(*label);
    auto fresh = made();
    c.apply(*fresh);
    const gfx::Size after = fresh->sizeThatFits({c.width, 0});
    ASSERT_NE(after, before) << "the change moves the text";
    EXPECT_EQ(label->sizeThatFits({c.width, 0}), after);
  }
  // Another width is measured for itself, and the first again after it.
  auto label = made();
  label->setNumberOfLines(0);
  const gfx::Size wide = label->sizeThatFits({0, 0});
  const gfx::Size narrow = label->sizeThatFits({wide.width / 3, 0});
  EXPECT_GT(narrow.height, wide.height);
  EXPECT_EQ(label->sizeThatFits({0, 0}), wide);
}

// A page refilled with what it shows (a placeholder reloaded at each reply) draws nothing again;
// plain text replacing attributed text of the same letters is a change.
TEST_F(ControlsTest, ALabelGivenTheTextItShowsAsksForNoDrawing) {
  auto label = std::make_shared<Label>(gfx::Rect{10, 10, 200, 30});
  label->setText("主播晚上好");
  window->addSubview(label);
  window->layoutIfNeeded();
  window->takeNeedsDisplay();
  label->setText("主播晚上好");
  EXPECT_FALSE(window->takeNeedsDisplay());
  gfx::TextAttributes big;
  big.font = gfx::Font::systemFont(30);
  label->setAttributedText(gfx::AttributedString("主播晚上好", big));
  window->takeNeedsDisplay();
  label->setText("主播晚上好");
  EXPECT_TRUE(window->takeNeedsDisplay());
  EXPECT_FALSE(label->attributedText().has_value());
  label->setText("观众甲");
  EXPECT_TRUE(window->takeNeedsDisplay());
  EXPECT_EQ(label->text(), "观众甲");
  label->removeFromSuperview();
}

// What a label draws of its text in its bounds: every line a wrapping label was measured for,
// a single line cut with "…" only when it is wider, or drawn smaller when it may shrink.
TEST_F(ControlsTest, LabelDrawsItsWholeTextWhereItHasTheRoom) {
  auto label = std::make_shared<Label>();
  label->setFont(gfx::Font::systemFont(16));
  label->setText("直播间因近期相关规定已被管理员切断如有疑问通过客服邮箱反馈");
  label->setNumberOfLines(0);
  const gfx::Size wrapped = label->sizeThatFits({120, 0});
  ASSERT_GT(wrapped.height, 3 * 16);
  label->setFrame({0, 0, 120, wrapped.height});
  EXPECT_TRUE(label->drawsWholeText());
  label->setFrame({0, 0, 120, wrapped.height / 2});
  EXPECT_FALSE(label->drawsWholeText()) << "half the height";

  label->setNumberOfLines(1);
  label->setText("214748.4万人");
  const double natural = label->sizeThatFits({0, 0}).width;
  label->setFrame({0, 0, natural, 20});
  EXPECT_TRUE(label->drawsWholeText());
  label->setFrame({0, 0, natural * 0.8, 20});
  EXPECT_FALSE(label->drawsWholeText());
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.7);
  EXPECT_TRUE(label->drawsWholeText()) << "drawn smaller";
  label->setFrame({0, 0, natural * 0.6, 20});
  EXPECT_FALSE(label->drawsWholeText()) << "not below the smallest scale";
  label->setText("");
  EXPECT_TRUE(label->drawsWholeText());
}

// A label drawn again lays its text out again only when something that shapes it changed; a
// new place or a new outline keeps the layout it drew with.
TEST_F(ControlsTest, LabelLaysItsTextOutAgainOnlyWhenWhatShapesItChanges) {
  struct Case {
    const char* change;
    std::function<void(Label&)> apply;
    bool laysOut;
  };
  const Case cases[] = {
      {"nothing", [](Label&) {}, false},
      {"a new place",
       [](Label& l) {
         l.setFrame({30, 40, 200, 40});
       },
       false},
      {"an outline",
       [](Label& l) {
         gfx::TextDrawOptions outlined;
         outlined.mode = gfx::TextDrawMode::StrokeThenFill;
         l.setDrawOptions(outlined);
       },
       false},
      {"the text", [](Label& l) { l.setText("另一段文字"); }, true},
      {"the font", [](Label& l) { l.setFont(gfx::Font::systemFont(20)); }, true},
      {"the width",
       [](Label& l) {
         l.setFrame({10, 10, 120, 40});
       },
       true},
      {"the height",
       [](Label& l) {
         l.setFrame({10, 10, 200, 30});
       },
       true},
      {"the colour", [](Label& l) { l.setTextColor(gfx::Color::redColor()); }, true},
      {"the lines", [](Label& l) { l.setNumberOfLines(2); }, true},
      {"the alignment", [](Label& l) { l.setTextAlignment(gfx::TextAlignment::Center); }, true},
  };
  gfx::ImageContext context({240, 100}, 2.0, true);
  for (const Case& c : cases) {
    auto label = std::make_shared<Label>(gfx::Rect{10, 10, 200, 40});
    label->setText("直播开始了 live");
    label->render(context.canvas());
    label->render(context.canvas());
    const uint64_t before = gfx::TextLayout::layoutPassesOnThisThread();
    c.apply(*label);
    label->render(context.canvas());
    label->render(context.canvas());
    EXPECT_EQ(gfx::TextLayout::layoutPassesOnThisThread() - before, c.laysOut ? 1u : 0u)
        << c.change;
  }
}

TEST_F(ControlsTest, ButtonStatesFallBackToNormalAndInsetsPlaceContent) {
  auto button = std::make_shared<Button>(gfx::Rect{0, 0, 200, 44});
  button->setTitle("普通");
  button->setTitle("选中", ControlStateSelected);
  button->setTitleColor(gfx::Color::redColor());
  EXPECT_EQ(button->currentTitle(), "普通");
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "普通");  // nothing for highlighted: normal
  button->setHighlighted(false);
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "选中");
  EXPECT_EQ(button->titleLabel()->text(), "选中");
  EXPECT_EQ(button->currentTitleColor(), gfx::Color::redColor());
  auto image = gfx::Image::filled(gfx::Color::blueColor(), {20, 20});
  button->setImage(image);
  button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  button->setContentEdgeInsets({0, 10, 0, 0});
  button->setTitleEdgeInsets({0, 5, 0, 0});
  button->layoutIfNeeded();
  EXPECT_EQ(button->imageView()->frame().x(), 10);
  EXPECT_EQ(button->titleLabel()->frame().x(), 35);
  EXPECT_EQ(button->imageView()->frame().y(), 12);
}

// A disabled button that has no picture of its own for that state draws its pictures dimmed,
// so it does not look like an enabled one; its own disabled picture is drawn as it is.
TEST_F(ControlsTest, ADisabledButtonWithoutItsOwnPictureForThatStateIsDrawnDimmed) {
  const gfx::Color blue = gfx::Color::rgb(35, 174, 230);
  const gfx::Color own = gfx::Color::rgb(167, 223, 245);
  // Blue at kDisabledPictureAlpha over the window's white.
  const double a = Button::kDisabledPictureAlpha;
  auto over = [a](double c) { return c * a + (1 - a); };
  const gfx::Color dimmed(over(blue.red()), over(blue.green()), over(blue.blue()));
  struct Case {
    const char* name;
    bool enabled;
    bool ownDisabled;  // a background picture of its own for the disabled state
    bool adjusts;
    gfx::Color background, image;  // drawn at the background's and the image's centres
  };
  const Case cases[] = {
      {"enabled", true, false, true, blue, blue},
      {"disabled", false, false, true, dimmed, dimmed},
      {"disabled with its own picture", false, true, true, own, dimmed},
      {"disabled, dimming off", false, false, false, blue, blue},
  };
  window->setBackgroundColor(gfx::Color::whiteColor());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One button shows a background picture, the other an image.
    auto withBackground = std::make_shared<Button>(gfx::Rect{0, 0, 200, 44});
    withBackground->setBackgroundImage(gfx::Image::filled(blue, {10, 10}));
    if (c.ownDisabled)
      withBackground->setBackgroundImage(gfx::Image::filled(own, {10, 10}), ControlStateDisabled);
    auto withImage = std::make_shared<Button>(gfx::Rect{0, 50, 200, 44});
    withImage->setImage(gfx::Image::filled(blue, {20, 20}));
    for (const auto& button : {withBackground, withImage}) {
      button->setAdjustsImageWhenDisabled(c.adjusts);
      button->setEnabled(c.enabled);
      window->addSubview(button);
      button->layoutIfNeeded();
    }
    auto shot = window->snapshotImage(1);
    ASSERT_TRUE(shot);
    for (const auto& [point, expected] :
         {std::pair{gfx::Point{30, 22}, c.background}, std::pair{gfx::Point{100, 72}, c.image}}) {
      const gfx::Color got = shot->colorAtPoint(point);
      EXPECT_NEAR(got.red(), expected.red(), 0.02) << point.y;
      EXPECT_NEAR(got.green(), expected.green(), 0.02) << point.y;
      EXPECT_NEAR(got.blue(), expected.blue(), 0.02) << point.y;
    }
    withBackground->removeFromSuperview();
    withImage->removeFromSuperview();
  }
}

// A part sits in the content rect less its own insets: centred there, or against the edge the
// content is aligned to.
TEST_F(ControlsTest, ButtonInsetsPlaceAPartWithinTheContentLessThem) {
  struct Case {
    ContentHorizontalAlignment horizontal;
    ContentVerticalAlignment vertical;
    gfx::EdgeInsets insets;
    gfx::Point origin;  // of a 20 x 20 image in a 54 x 44 button
  };
  using H = ContentHorizontalAlignment;
  using V = ContentVerticalAlignment;
  const Case cases[] = {
      {H::Center, V::Center, {0, 0, 0, 0}, {17, 12}},
      {H::Center, V::Center, {12, 10, 12, 24}, {10, 12}},  // a back arrow 10 from the left
      {H::Center, V::Center, {0, 0, 0, -20}, {27, 12}},    // centred in 74
      {H::Center, V::Center, {0, 30, 0, -30}, {47, 12}},   // moved right by 30
      {H::Center, V::Center, {20, 0, 4, 0}, {17, 20}},
      {H::Left, V::Top, {3, -5, 0, 7}, {-5, 3}},
      {H::Right, V::Bottom, {0, 9, 6, 4}, {30, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.origin.x) + "," + std::to_string(c.origin.y));
    auto button = std::make_shared<Button>(gfx::Rect{0, 0, 54, 44});
    button->setImage(gfx::Image::filled(gfx::Color::blueColor(), {20, 20}));
    button->setContentHorizontalAlignment(c.horizontal);
    button->setContentVerticalAlignment(c.vertical);
    button->setImageEdgeInsets(c.insets);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect{c.origin.x, c.origin.y, 20, 20}));
  }
}

TEST_F(ControlsTest, ImageViewFitsContentAndCyclesAnimationImages) {
  const gfx::Rect b{0, 0, 100, 50};
  EXPECT_EQ(ImageView::rectForContentMode(ContentMode::ScaleAspectFit, {20, 20}, b),
            (gfx::Rect{25, 0, 50, 50}));
  EXPECT_EQ(ImageView::rectForContentMode(ContentMode::ScaleAspectFill, {20, 20}, b),
            (gfx::Rect{0, -25, 100, 100}));
  EXPECT_EQ(ImageView::rectForContentMode(ContentMode::BottomRight, {20, 20}, b),
            (gfx::Rect{80, 30, 20, 20}));
  EXPECT_EQ(ImageView::rectForContentMode(ContentMode::ScaleToFill, {20, 20}, b), b);
  auto view = std::make_shared<ImageView>(b);
  window->addSubview(view);
  std::vector<gfx::ImagePtr> frames{gfx::Image::filled(gfx::Color::redColor(), {1, 1}),
                                    gfx::Image::filled(gfx::Color::greenColor(), {1, 1})};
  view->setAnimationImages(frames);
  view->setAnimationDuration(1.0);
  view->setAnimationRepeatCount(1);
  view->startAnimating();
  EXPECT_EQ(view->displayedImage(), frames[0]);
  clock.advance(0.5);
  EXPECT_EQ(view->displayedImage(), frames[1]);
  clock.advance(0.6);
  EXPECT_FALSE(view->isAnimating());
}

TEST_F(ControlsTest, SwitchSliderAndProgress) {
  auto toggle = std::make_shared<Switch>(gfx::Rect{20, 100, 0, 0});
  window->addSubview(toggle);
  int changes = 0;
  toggle->addAction([&](Control&, uint32_t) { ++changes; }, ControlEventValueChanged);
  tap(*toggle);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(toggle->frame().size, (gfx::Size{51, 31}));

  auto slider = std::make_shared<Slider>(gfx::Rect{20, 200, 228, 31});
  slider->setMinimumValue(0);
  slider->setMaximumValue(200);
  window->addSubview(slider);
  std::vector<double> values;
  slider->addAction(
      [&](Control& c, uint32_t) { values.push_back(static_cast<Slider&>(c).value()); },
      ControlEventValueChanged);
  window->sendTouch(TouchPhase::Began, {34, 215});  // on the thumb at 0
  window->sendTouch(TouchPhase::Moved, {134, 215});
  window->sendTouch(TouchPhase::Moved, {1000, 215});
  window->sendTouch(TouchPhase::Ended, {1000, 215});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 100, 1e-9);
  EXPECT_EQ(slider->value(), 200);
  slider->setValue(-5);
  EXPECT_EQ(slider->value(), 0);

  auto progress = std::make_shared<ProgressView>(gfx::Rect{0, 0, 100, 2});
  progress->setProgress(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(progress->progress(), 0);
  progress->setProgress(1.5);
  EXPECT_EQ(progress->progress(), 1);
}

// A wheel turn over a slider moves it by a twentieth of its range a step, up for a turn away
// from the user, within its ends; the change is told once a turn, and only when the value
// moved. A disabled slider lets the turn go to what is under it.
TEST_F(ControlsTest, TheWheelOverASliderMovesItWithinItsEnds) {
  struct Case {
    const char* name;
    double start;
    double steps;
    bool enabled;
    double after;
    int changes;
    bool taken;
  };
  const Case cases[] = {
      {"one step up", 100, 1, true, 110, 1, true},
      {"three steps down", 100, -3, true, 70, 1, true},
      {"a half step of a smooth wheel", 100, 0.5, true, 105, 1, true},
      {"past the top stops at the top", 100, 40, true, 200, 1, true},
      {"at the bottom, down moves nothing", 0, -1, true, 0, 0, true},
      {"disabled", 100, 1, false, 100, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto slider = std::make_shared<Slider>(gfx::Rect{20, 200, 228, 31});
    slider->setMinimumValue(0);
    slider->setMaximumValue(200);
    slider->setValue(c.start);
    slider->setContinuous(false);
    slider->setEnabled(c.enabled);
    window->addSubview(slider);
    int changes = 0;
    slider->addAction([&](Control&, uint32_t) { ++changes; }, ControlEventValueChanged);
    EXPECT_EQ(window->sendWheel({134, 215}, c.steps), c.taken);
    EXPECT_NEAR(slider->value(), c.after, 1e-9);
    EXPECT_EQ(changes, c.changes);
    slider->removeFromSuperview();
  }
}

// Twenty notches take a continuous slider from one end exactly to the other, whatever its
// range, each telling of a change: a notch more moves nothing and tells nothing, where twentieths
// added up with a rounding error left a last notch that moved the value by that error alone.
TEST_F(ControlsTest, TwentyWheelNotchesTakeAContinuousSliderExactlyToItsEnd) {
  const std::pair<double, double> ranges[] = {{0.5, 2.0}, {0.0, 1.0}, {0.5, 1.5}, {-3, 7.3}};
  for (const auto& [min, max] : ranges) {
    SCOPED_TRACE(std::to_string(min) + " to " + std::to_string(max));
    auto slider = std::make_shared<Slider>(gfx::Rect{20, 200, 228, 31});
    slider->setMinimumValue(min);
    slider->setMaximumValue(max);
    slider->setValue(min);
    window->addSubview(slider);
    int changes = 0;
    slider->addAction([&](Control&, uint32_t) { ++changes; }, ControlEventValueChanged);
    for (const double turn : {1.0, -1.0}) {
      changes = 0;
      for (int i = 0; i < 21; ++i)
        window->sendWheel({134, 215}, turn);
      EXPECT_EQ(slider->value(), turn > 0 ? max : min);
      EXPECT_EQ(changes, 20);
    }
    slider->removeFromSuperview();
  }
}

// A slider whose owner keeps it on steps (snapping the value to the nearest when told of a
// change, as the beauty panels do) moves a whole step a notch, from wherever the value is: no
// notch is lost to the snapping, and a smooth wheel's halves of a notch add up to a step.
TEST_F(ControlsTest, EachWheelNotchMovesASteppedSliderOneStep) {
  struct Case {
    const char* name;
    double min, max, step;
    double start;
    std::vector<double> turns;
    double after;
    int changes;
  };
  const Case cases[] = {
      {"one notch up", 0, 2, 1, 0, {1}, 1, 1},
      {"one notch down", 0, 2, 1, 2, {-1}, 1, 1},
      {"notch after notch", 0, 2, 1, 0, {1, 1}, 2, 2},
      {"up and back", 0, 2, 1, 1, {1, -1}, 1, 2},
      {"two notches in one turn", 0, 2, 1, 0, {2}, 2, 1},
      {"at the top, up moves nothing", 0, 2, 1, 2, {1}, 2, 0},
      {"between steps, up to the next", 0, 2, 1, 0.4, {1}, 1, 1},
      {"between steps, down to the one below", 0, 2, 1, 1.6, {-1}, 1, 1},
      {"half notches add up to one", 0, 2, 1, 0, {0.5, 0.5}, 1, 1},
      {"half a notch alone waits", 0, 2, 1, 0, {0.5}, 0, 0},
      {"steps counted from the minimum", 10, 20, 2.5, 10, {1, 1}, 15, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto slider = std::make_shared<Slider>(gfx::Rect{20, 200, 228, 31});
    slider->setMinimumValue(c.min);
    slider->setMaximumValue(c.max);
    slider->setValue(c.start);
    slider->setContinuous(false);
    slider->setStep(c.step);
    window->addSubview(slider);
    int changes = 0;
    slider->addAction(
        [&](Control& sender, uint32_t) {
          ++changes;
          auto& s = static_cast<Slider&>(sender);
          s.setValue(s.minimumValue() +
                     std::floor((s.value() - s.minimumValue()) / c.step + 0.5) * c.step);
        },
        ControlEventValueChanged);
    for (const double turn : c.turns)
      EXPECT_TRUE(window->sendWheel({134, 215}, turn));
    EXPECT_NEAR(slider->value(), c.after, 1e-9);
    EXPECT_EQ(changes, c.changes);
    slider->removeFromSuperview();
  }
}

TEST_F(ControlsTest, ActivityIndicatorTurnsOnTheClockAndHides) {
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  window->addSubview(spinner);
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  clock.advance(0.51);
  EXPECT_EQ(spinner->step(), 6);
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
}

class Wheels : public PickerViewDataSource, public PickerViewDelegate {
 public:
  std::vector<std::pair<int64_t, int64_t>> picked;
  int64_t numberOfComponents(PickerView&) override { return 2; }
  int64_t numberOfRows(PickerView&, int64_t c) override { return c == 0 ? 10 : 3; }
  std::optional<std::string> titleForRow(PickerView&, int64_t r, int64_t c) override {
    return std::to_string(c) + ":" + std::to_string(r);
  }
  void didSelectRow(PickerView&, int64_t r, int64_t c) override { picked.emplace_back(r, c); }
};

TEST_F(ControlsTest, PickerWheelsMoveByRowsAndReportTheSelection) {
  auto picker = std::make_shared<PickerView>(gfx::Rect{0, 300, 320, 216});
  auto wheels = std::make_shared<Wheels>();
  picker->setDataSource(wheels);
  picker->setDelegate(wheels);
  window->addSubview(picker);
  EXPECT_EQ(picker->selectedRow(0), 0);
  const double mid = 300 + 108;
  // Drag the left wheel up by three rows.
  window->sendTouch(TouchPhase::Began, {80, mid});
  window->sendTouch(TouchPhase::Moved, {80, mid - 3 * PickerView::kDefaultRowHeight});
  window->sendTouch(TouchPhase::Ended, {80, mid - 3 * PickerView::kDefaultRowHeight});
  EXPECT_EQ(picker->selectedRow(0), 3);
  ASSERT_EQ(wheels->picked.size(), 1u);
  EXPECT_EQ(wheels->picked[0], (std::pair<int64_t, int64_t>{3, 0}));
  // A tap below the band of the right wheel steps one row; the end is the limit.
  tapAt({240, mid + 50});
  tapAt({240, mid + 50});
  tapAt({240, mid + 50});
  EXPECT_EQ(picker->selectedRow(1), 2);
  picker->selectRow(99, 0);
  EXPECT_EQ(picker->selectedRow(0), 9);
  EXPECT_EQ(picker->selectedRow(5), -1);
}

// Each notch of the mouse wheel turns the picker's column under the pointer by one row (away
// from the user: the row above) and tells the delegate of the new row, as a drag does; at an end
// the picker still takes the turn (the page under it does not scroll) and tells nothing.
TEST_F(ControlsTest, EachWheelNotchTurnsAPickerByOneRow) {
  struct Case {
    const char* name;
    double x;  // over the left column (10 rows) or the right one (3 rows)
    int64_t startRow;
    std::vector<double> turns;
    int64_t row;
    std::vector<std::pair<int64_t, int64_t>> told;
  };
  const Case cases[] = {
      {"a notch towards the user", 80, 0, {-1}, 1, {{1, 0}}},
      {"a notch away from the user", 80, 5, {1}, 4, {{4, 0}}},
      {"notch after notch", 80, 0, {-1, -1, -1}, 3, {{1, 0}, {2, 0}, {3, 0}}},
      {"two notches in one turn", 80, 0, {-2}, 2, {{2, 0}}},
      {"the right column", 240, 0, {-1}, 1, {{1, 1}}},
      {"at the first row, away moves nothing", 80, 0, {1}, 0, {}},
      {"past the last row stops there", 240, 1, {-5}, 2, {{2, 1}}},
      {"half notches add up to one", 80, 0, {-0.5, -0.5}, 1, {{1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picker = std::make_shared<PickerView>(gfx::Rect{0, 300, 320, 216});
    auto wheels = std::make_shared<Wheels>();
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    window->addSubview(picker);
    const int64_t component = c.x < 160 ? 0 : 1;
    picker->selectRow(c.startRow, component);
    for (const double turn : c.turns)
      EXPECT_TRUE(window->sendWheel({c.x, 408}, turn));
    EXPECT_EQ(picker->selectedRow(component), c.row);
    EXPECT_EQ(picker->selectedRow(1 - component), 0) << "the other column stays";
    EXPECT_EQ(wheels->picked, c.told);
    picker->removeFromSuperview();
  }
}

TEST_F(ControlsTest, AlertRunsTheHandlerAfterDismissal) {
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  auto alert = AlertController::make("提示", "确定要结束直播吗？", AlertControllerStyle::Alert);
  std::vector<std::string> order;
  alert->addAction(AlertAction::make("取消", AlertActionStyle::Cancel,
                                     [&](AlertAction&) { order.push_back("cancel"); }));
  alert->addAction(AlertAction::make("确定", AlertActionStyle::Destructive, [&](AlertAction&) {
    order.push_back(root->presentedViewController() ? "still presented" : "ok");
  }));
  alert->addTextField([](TextField& f) { f.setPlaceholder("名字"); });
  root->presentViewController(alert, true);
  clock.advance(0.5);
  ASSERT_EQ(alert->actionButtons().size(), 2u);
  EXPECT_TRUE(alert->textFields().front()->isFirstResponder());
  // Two actions sit side by side.
  EXPECT_EQ(alert->actionButtons()[0]->frame().y(), alert->actionButtons()[1]->frame().y());
  const gfx::Rect ok = alert->actionButtons()[1]->bounds();
  const gfx::Point okPoint =
      alert->actionButtons()[1]->convertPointTo({ok.midX(), ok.midY()}, nullptr);
  window->sendTouch(TouchPhase::Began, okPoint);
  window->sendTouch(TouchPhase::Ended, okPoint);
  EXPECT_TRUE(order.empty());  // the handler waits for the alert to go
  clock.advance(0.5);
  EXPECT_EQ(order, std::vector<std::string>{"ok"});
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // An action sheet puts cancel last.
  auto sheet = AlertController::make("", "", AlertControllerStyle::ActionSheet);
  sheet->addAction(AlertAction::make("取消", AlertActionStyle::Cancel));
  sheet->addAction(AlertAction::make("分享", AlertActionStyle::Default));
  root->presentViewController(sheet, false);
  window->layoutIfNeeded();
  EXPECT_GT(sheet->actionButtons()[0]->frame().y(), sheet->actionButtons()[1]->frame().y());
  sheet->performAction(0);
  clock.advance(0.5);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ControlsTest, WebViewShowsTextAndSendsOutsideLinksToTheBrowser) {
  const std::string html =
      "<html><head><title>用户协议 &amp; 条款</title><style>p{color:red}</style>"
      "<script>alert('<p>x</p>')</script></head><body><h1>协议</h1>"
      "<p>第一条&nbsp;说明 &lt;重要&gt;</p><!-- note -->"
      "<p>See <a href=\"/terms#top\">terms</a> and <A HREF='https://other.example/x'>"
      "elsewhere</A>.</p><ul><li>一</li><li>二</li></ul></body></html>";
  auto web = std::make_shared<WebView>(gfx::Rect{0, 0, 320, 400});
  window->addSubview(web);
  web->loadHTMLString(html, "https://site.example/docs/agreement.html");
  EXPECT_EQ(web->title(), "用户协议 & 条款");
  EXPECT_EQ(web->text(), "协议\n第一条 说明 <重要>\nSee terms and elsewhere.\n• 一\n• 二");
  ASSERT_EQ(web->links().size(), 2u);
  EXPECT_EQ(web->links()[0].url, "https://site.example/terms#top");
  EXPECT_EQ(web->links()[1].text, "elsewhere");
  EXPECT_EQ(web->estimatedProgress(), 1);

  auto& app = Application::shared();
  std::vector<std::string> opened;
  app.setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  web->activateLink("https://other.example/x");
  EXPECT_EQ(opened, std::vector<std::string>{"https://other.example/x"});
  // Same site: loaded in place through the application's loader.
  std::vector<std::string> fetched;
  WebView::setLoader([&](const std::string& url, auto done) {
    fetched.push_back(url);
    done(std::string("<p>page two</p>"), "");
  });
  web->activateLink("next.html");
  EXPECT_EQ(fetched, std::vector<std::string>{"https://site.example/docs/next.html"});
  EXPECT_TRUE(web->isLoading());
  base::RunLoop::main().runPending();
  EXPECT_EQ(web->text(), "page two");
  web->activateLink("javascript:alert(1)");
  EXPECT_EQ(opened.size(), 1u);
  WebView::setLoader(nullptr);
  web->loadRequest("https://site.example/again");
  EXPECT_FALSE(web->lastError().empty());
  app.reset();
}

TEST_F(ControlsTest, WebViewReadsFilesAndReportsFailures) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "page.html") << "<title>本地</title><p>文件&#20869;容</p>";
  auto web = std::make_shared<WebView>(gfx::Rect{0, 0, 320, 400});
  web->loadRequest("file://" + (dir.path() / "page.html").string());
  EXPECT_EQ(web->title(), "本地");
  EXPECT_EQ(web->text(), "文件内容");
  web->loadRequest("file://" + (dir.path() / "missing.html").string());
  EXPECT_FALSE(web->isLoading());
  EXPECT_NE(web->lastError().find("cannot read"), std::string::npos);
  web->loadRequest("ftp://example.com/x");
  EXPECT_NE(web->lastError().find("unsupported"), std::string::npos);
  // Shorter than the file scheme's prefix: an invalid URL, not a crash.
  for (const char* shortUrl : {"file:", "file:/", "FILE:x"}) {
    web->loadRequest(shortUrl);
    EXPECT_FALSE(web->isLoading()) << shortUrl;
    EXPECT_NE(web->lastError().find("invalid URL"), std::string::npos) << shortUrl;
  }
  // Unclosed tags and comments end the text without running off.
  EXPECT_EQ(WebView::extract("<p>one<!-- never closed", "").text, "one");
  EXPECT_EQ(WebView::extract("<p>two <b", "").text, "two");
  EXPECT_EQ(WebView::extract("<script>x", "").text, "");
}

TEST_F(ControlsTest, ToolbarSharesFlexibleSpaceAndTextViewTakesLines) {
  auto bar = std::make_shared<Toolbar>(gfx::Rect{0, 0, 320, 44});
  int taps = 0;
  auto left = BarButtonItem::withTitle("左", [&](BarButtonItem&) { ++taps; });
  auto right = BarButtonItem::withTitle("右", nullptr);
  bar->setItems({left, BarButtonItem::flexibleSpace(), right});
  window->addSubview(bar);
  window->layoutIfNeeded();
  EXPECT_EQ(bar->itemViews()[0]->frame().x(), 8);
  EXPECT_NEAR(bar->itemViews()[2]->frame().maxX(), 312, 1e-6);
  tap(*bar->itemViews()[0]);
  EXPECT_EQ(taps, 1);

  auto text = std::make_shared<TextView>(gfx::Rect{0, 100, 320, 100});
  window->addSubview(text);
  tap(*text);
  EXPECT_TRUE(text->isFirstResponder());
  window->sendText("一");
  window->sendReturn();
  window->sendText("二");
  EXPECT_EQ(text->text(), "一\n二");
  window->sendBackspace();
  EXPECT_EQ(text->text(), "一\n");
}

TEST_F(ControlsTest, TheFillAlignmentsStretchAButtonsImageToItsContentWhateverItsSize) {
  for (const gfx::Size picture : {gfx::Size{4000, 3000}, gfx::Size{6, 4}}) {
    SCOPED_TRACE(picture.width);
    auto button = std::make_shared<Button>(gfx::Rect{0, 0, 120, 70});
    window->addSubview(button);
    button->setImage(gfx::Image::filled(gfx::Color::redColor(), picture));
    button->setContentEdgeInsets({5, 5, 5, 5});
    button->layoutIfNeeded();
    // Centred, the image view keeps the picture's own size.
    EXPECT_EQ(button->imageView()->frame().size, picture);
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Fill);
    button->setContentVerticalAlignment(ContentVerticalAlignment::Fill);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect{5, 5, 110, 60}));
    button->removeFromSuperview();
  }
}

// A camera that shows an empty view and takes one small green picture.
class StillCamera : public ImagePickerCamera {
 public:
  std::shared_ptr<View> previewView() override { return view_; }
  void takePicture(std::function<void(gfx::ImagePtr)> done) override {
    done(gfx::Image::filled(gfx::Color::greenColor(), {2, 2}));
  }

 private:
  std::shared_ptr<View> view_ = std::make_shared<View>();
};

class PickerRecorder : public ImagePickerControllerDelegate {
 public:
  std::vector<ImagePickerResult> picked;
  int cancels = 0;
  void didFinishPicking(ImagePickerController& picker, const ImagePickerResult& r) override {
    picked.push_back(r);
    picker.dismissViewController(false);
  }
  void didCancel(ImagePickerController&) override { ++cancels; }
};

TEST_F(ControlsTest, ImagePickerListsTheLibraryAndHandsBackThePicture) {
  testsupport::TempDir photos;
  ASSERT_TRUE(
      gfx::Image::filled(gfx::Color::redColor(), {4, 4})->writePNG(photos.path() / "a.png"));
  ASSERT_TRUE(
      gfx::Image::filled(gfx::Color::blueColor(), {8, 8})->writePNG(photos.path() / "b.png"));
  std::ofstream(photos.path() / "broken.jpg") << "not a picture";
  // A regular file by its type whose read fails, as on a failing disk or a dropped mount.
  std::filesystem::create_symlink("/proc/self/mem", photos.path() / "unreadable.png");
  std::ofstream(photos.path() / "notes.txt") << "text";
  ImagePickerController::setLibraryDirectory(photos.path());
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));

  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  auto picker = std::make_shared<ImagePickerController>();
  auto recorder = std::make_shared<PickerRecorder>();
  picker->setDelegate(recorder);
  picker->setAllowsEditing(true);
  root->presentViewController(picker, false);
  EXPECT_EQ(picker->libraryFiles().size(), 4u);
  // The rows' thumbnails are made on a background queue that logs the broken ones whenever it
  // gets to them, so only the picks' own lines are counted, and the sink takes lines from any
  // thread (also one that still holds it after it is taken down).
  struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  auto picks = std::make_shared<Lines>();
  base::Log::setSink([picks](const std::string& line) {
    if (line.find(" cannot be used (") == std::string::npos)
      return;
    std::lock_guard lock(picks->mutex);
    picks->lines.push_back(line);
  });
  EXPECT_FALSE(picker->pickFile(photos.path() / "broken.jpg"));
  const std::string unreadable = (photos.path() / "unreadable.png").string();
  EXPECT_FALSE(picker->pickFile(unreadable));
  base::Log::setSink(nullptr);
  EXPECT_TRUE(recorder->picked.empty());
  std::vector<std::string> lines;
  {
    std::lock_guard lock(picks->mutex);
    lines = picks->lines;
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"picker: " + (photos.path() / "broken.jpg").string() +
                                          " cannot be used (broken.jpg: unknown image format)",
                                      "picker: " + unreadable + " cannot be used (" + unreadable +
                                          ": could not be read: Input/output error)"}));
  // A tap on the row of b.png picks it.
  window->layoutIfNeeded();
  auto table = picker->libraryTable();
  ASSERT_TRUE(table);
  int64_t row = -1;
  for (int64_t r = 0; r < 4; ++r) {
    if (picker->libraryFiles()[r].filename() == "b.png")
      row = r;
  }
  ASSERT_GE(row, 0);
  tap(*table->cellForRow({0, row}));
  ASSERT_EQ(recorder->picked.size(), 1u);
  EXPECT_EQ(recorder->picked[0].originalImage->size(), (gfx::Size{8, 8}));
  EXPECT_EQ(recorder->picked[0].editedImage, recorder->picked[0].originalImage);
  EXPECT_EQ(root->presentedViewController(), nullptr);

  ImagePickerController::setCameraSource(
      []() -> std::shared_ptr<ImagePickerCamera> { return std::make_shared<StillCamera>(); });
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  auto camera = std::make_shared<ImagePickerController>();
  camera->setSourceType(ImagePickerSourceType::Camera);
  camera->setDelegate(recorder);
  root->presentViewController(camera, false);
  window->layoutIfNeeded();
  ASSERT_TRUE(camera->camera());
  EXPECT_TRUE(camera->camera()->previewView()->isDescendantOf(camera->view().get()));
  tap(*camera->view()->viewWithTag(2));  // "拍照"
  ASSERT_EQ(recorder->picked.size(), 2u);
  EXPECT_EQ(recorder->picked[1].originalImage->size(), (gfx::Size{2, 2}));
  ImagePickerController::setCameraSource(nullptr);
  ImagePickerController::setLibraryDirectory({});
}

TEST_F(ControlsTest, EachAlbumRowShowsItsWholePictureInsideItAndTakesATapAnywhere) {
  testsupport::TempDir photos;
  // A camera-sized photo (as JPEG, as a camera writes it) and a small picture.
  auto photo = gfx::ImageContext::draw({4000, 3000}, 1, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(200, 60, 40));
    c.fillRect({0, 0, 4000, 3000});
    c.setFillColor(gfx::Color::rgb(40, 60, 200));
    c.fillRect({3600, 2600, 400, 400});  // the bottom right corner, which a crop would lose
  });
  auto jpeg = photo->encodeJPEG(0.9);
  std::ofstream(photos.path() / "camera.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  ASSERT_TRUE(
      gfx::Image::filled(gfx::Color::blueColor(), {30, 10})->writePNG(photos.path() / "small.png"));
  ImagePickerController::setLibraryDirectory(photos.path());
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  auto picker = std::make_shared<ImagePickerController>();
  auto recorder = std::make_shared<PickerRecorder>();
  picker->setDelegate(recorder);
  root->presentViewController(picker, false);
  window->layoutIfNeeded();
  ASSERT_EQ(picker->libraryFiles().size(), 2u);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] {
    return picker->thumbnail(photos.path() / "camera.jpg") &&
           picker->thumbnail(photos.path() / "small.png");
  }));
  window->layoutIfNeeded();
  auto table = picker->libraryTable();
  ASSERT_TRUE(table);
  for (int64_t row = 0; row < 2; ++row) {
    const auto file = picker->libraryFiles()[static_cast<size_t>(row)];
    SCOPED_TRACE(file.filename().string());
    auto cell = table->cellForRow({0, row});
    ASSERT_TRUE(cell);
    // The thumbnail is the whole picture (its shape kept), inside the box, inside the row.
    auto thumb = cell->imageView()->image();
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb, picker->thumbnail(file));
    const gfx::Size picture =
        file.filename() == "camera.jpg" ? gfx::Size{4000, 3000} : gfx::Size{30, 10};
    EXPECT_NEAR(thumb->size().width / thumb->size().height, picture.width / picture.height, 0.05);
    EXPECT_LE(thumb->size().width, ImagePickerController::kThumbnailSide);
    EXPECT_LE(thumb->size().height, ImagePickerController::kThumbnailSide);
    EXPECT_EQ(cell->imageView()->contentMode(), ContentMode::ScaleAspectFit);
    const gfx::Rect box = cell->imageView()->convertRectTo(cell->imageView()->bounds(), cell.get());
    EXPECT_TRUE(cell->bounds().intersection(box) == box)
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_GT(cell->textLabel()->frame().x(), box.maxX());
  }
  // A tap at the far corners of a row, or on its picture, picks that row's file.
  const int64_t row = picker->libraryFiles()[0].filename() == "small.png" ? 0 : 1;
  const gfx::Point spots[] = {{0.97, 0.9}, {0.03, 0.1}, {0.1, 0.5}};
  for (const auto& spot : spots) {
    auto cell = table->cellForRow({0, row});
    const gfx::Rect b = cell->bounds();
    tapAt(cell->convertPointTo({b.width() * spot.x, b.height() * spot.y}, nullptr));
    ASSERT_EQ(recorder->picked.size(), 1u) << spot.x << "," << spot.y;
    EXPECT_EQ(recorder->picked[0].path.filename(), "small.png");
    recorder->picked.clear();
    root->presentViewController(picker, false);
    window->layoutIfNeeded();
  }
  ImagePickerController::setLibraryDirectory({});
}

// A picture of the album that cannot be read (as on a failing disk) or is no picture leaves
// its row blank and is said once, with the file and why, however often the album is shown.
TEST_F(ControlsTest, AnAlbumPictureWithoutAThumbnailIsSaidOnce) {
  testsupport::TempDir photos;
  std::ofstream(photos.path() / "broken.jpg") << "not a picture";
  std::filesystem::create_symlink("/proc/self/mem", photos.path() / "unreadable.png");
  // The oldest, so that its row comes last and its thumbnail is made after the others'.
  const auto last = photos.path() / "last.png";
  ASSERT_TRUE(gfx::Image::filled(gfx::Color::blueColor(), {8, 8})->writePNG(last));
  std::filesystem::last_write_time(
      last, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
  ImagePickerController::setLibraryDirectory(photos.path());
  std::mutex mutex;
  std::vector<std::string> lines;
  // Thumbnails are made on a queue of their own.
  base::Log::setSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  for (int shown = 1; shown <= 2; ++shown) {
    SCOPED_TRACE(shown);
    auto picker = std::make_shared<ImagePickerController>();
    root->presentViewController(picker, false);
    window->layoutIfNeeded();
    ASSERT_EQ(picker->libraryFiles().size(), 3u);
    ASSERT_EQ(picker->libraryFiles().back(), last);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return picker->thumbnail(last) != nullptr; }));
    EXPECT_FALSE(picker->thumbnail(photos.path() / "broken.jpg"));
    root->dismissViewController(false);
  }
  base::Log::setSink(nullptr);
  std::sort(lines.begin(), lines.end());
  const std::string unreadable = (photos.path() / "unreadable.png").string();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "picker: " + (photos.path() / "broken.jpg").string() +
                           " shows no thumbnail (broken.jpg: unknown image format)",
                       "picker: " + unreadable + " shows no thumbnail (" + unreadable +
                           ": could not be read: Input/output error)"}));
  ImagePickerController::setLibraryDirectory({});
}

}  // namespace
}  // namespace ui
