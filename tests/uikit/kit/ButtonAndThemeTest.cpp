/*
 * Covers the state-driven button and the theme helpers. ZunoButton keeps per-state tables for
 * border type and colour, and it swaps its outline, cover view and title as highlight, selection,
 * enablement and force change. The tests drive those setters and then read the visible result. The
 * theme section checks that palette accessors share objects and that setZNTheme picks background,
 * font, images and transform from a theme number and a style number. It also checks that
 * ZNUISlider lazily builds a second, non-interactive slider that follows its range and frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/Slider.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZNTheme.h"
#include "uikit/ZNThemeKit.h"
#include "uikit/ZNThemePalette.h"
#include "uikit/ZNUIButton.h"
#include "uikit/ZNUISlider.h"
#include "uikit/ZunoButton.h"
#include "uikit/ZunoImageBuild.h"

namespace {

// ---- Button with state layers

TEST(ZunoButtonRadius, TypeOrFixedRadius) {
  // One row per button type, with and without a fixed radius; the frame height of 40 drives the
  // type-based results.
  struct Case {
    int64_t type;
    double fixed;
    double radius;
  };
  // Type 2 gives half the height (20), type 1 a sixth of it (about 6.667) and type 0 none; a fixed
  // radius of 5 overrides all three.
  const Case cases[] = {{2, 0, 20}, {1, 0, 40.0 / 6}, {0, 0, 0}, {2, 5, 5}, {1, 5, 5}, {0, 5, 5}};
  for (const auto& c : cases) {
    auto button = ZunoButton::zunoButtonWithType(c.type);
    button->setFrame({0, 0, 100, 40});
    button->setLayerCornerRadius(c.fixed);
    EXPECT_NEAR(button->layerCornerRadius(), c.radius, 1e-9) << c.type << " " << c.fixed;
    EXPECT_NEAR(button->cornerRadius(), c.radius, 1e-9);
  }
  // A button made through the base factory reports type 0.
  EXPECT_EQ(ZunoButton::buttonWithType(ui::ButtonType::System)->zunobuttonType(), 0);
}

TEST(ZunoButtonBorder, PerStateWithNormalFallback) {
  auto button = ZunoButton::zunoButtonWithType(0);
  button->setFrame({0, 0, 100, 40});
  button->setBorderType(ZunoButton::BorderDashed, ui::ControlStateNormal);
  button->setBorderColor(gfx::Color::redColor(), ui::ControlStateNormal);
  auto dashed = button->borderLayer();
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->superview().get(), button.get());
  EXPECT_EQ(button->shownBorderType(), ZunoButton::BorderDashed);
  EXPECT_EQ(dashed->strokeColor(), gfx::Color::redColor());
  // Before layout the dashed path is inset by half a point on each side of the 100 x 40 frame.
  EXPECT_EQ(dashed->path().bounds(), (gfx::Rect{0.5, 0.5, 99, 39}));
  button->layoutIfNeeded();
  // After layout the inset is one full point: 98 x 38 from (1, 1).
  EXPECT_EQ(button->borderLayer()->path().bounds(), (gfx::Rect{1, 1, 98, 38}));

  // Neither table has the highlighted key: nothing changes.
  button->setHighlighted(true);
  EXPECT_EQ(button->borderLayer(), dashed);
  button->setHighlighted(false);

  // A colour for the highlighted state only: the normal type in that colour.
  button->setBorderColor(gfx::Color::blueColor(), ui::ControlStateHighlighted);
  button->setHighlighted(true);
  ASSERT_NE(button->borderLayer(), dashed);
  EXPECT_EQ(button->borderLayer()->strokeColor(), gfx::Color::blueColor());
  EXPECT_EQ(button->shownBorderType(), ZunoButton::BorderDashed);
  button->setHighlighted(false);

  // Type 0 for the selected state removes the outline while selected; solid elsewhere.
  button->setBorderType(ZunoButton::BorderNone, ui::ControlStateSelected);
  button->setSelected(true);
  // BorderNone detaches the layer from the button instead of leaving an empty stroke in place.
  EXPECT_EQ(button->borderLayer()->superview(), nullptr);
  EXPECT_EQ(button->shownBorderType(), ZunoButton::BorderNone);
  button->setSelected(false);
  button->setBorderType(ZunoButton::BorderSolid, ui::ControlStateNormal);
  EXPECT_EQ(button->shownBorderType(), ZunoButton::BorderSolid);
  // Leaving the selected state and setting solid puts the layer back on the button.
  EXPECT_EQ(button->borderLayer()->superview().get(), button.get());
  // An unknown type leaves the border alone.
  auto solid = button->borderLayer();
  button->setBorderType(7, ui::ControlStateNormal);
  EXPECT_EQ(button->borderLayer(), solid);
}

TEST(ZunoButtonCover, HighlightBelowTitleDisabledAbove) {
  auto button = ZunoButton::zunoButtonWithType(2);
  button->setFrame({0, 0, 100, 40});
  button->setTitle("开播");
  button->layoutIfNeeded();
  // At rest no cover is attached.
  EXPECT_FALSE(button->isCoverAttached());
  button->setHighlighted(true);
  ASSERT_TRUE(button->isCoverAttached());
  const auto& subviews = button->subviews();
  const auto cover = std::find(subviews.begin(), subviews.end(), button->coverlayer());
  const auto title = std::find(subviews.begin(), subviews.end(), button->titleLabel());
  // The highlight cover sits below the title label in the subview order, tinted 20% black.
  EXPECT_LT(cover, title);
  EXPECT_EQ(button->coverlayer()->backgroundColor(), gfx::Color::fromWhite(0, 0.2));
  EXPECT_EQ(button->coverlayer()->frame(), button->bounds());
  button->setHighlighted(false);
  EXPECT_FALSE(button->isCoverAttached());

  button->setEnabled(false);
  ASSERT_TRUE(button->isCoverAttached());
  // The disabled cover is the last subview, above the title, in 40% white.
  EXPECT_EQ(button->subviews().back(), button->coverlayer());
  EXPECT_EQ(button->coverlayer()->backgroundColor(), gfx::Color::fromWhite(1, 0.4));
  button->setEnabled(true);
  EXPECT_FALSE(button->isCoverAttached());
}

TEST(ZunoButtonForce, FullForceSwapsTheTitleUntilRelease) {
  auto button = ZunoButton::zunoButtonWithType(0);
  button->setFrame({0, 0, 100, 40});
  button->setTitle("关注");
  button->setTitle("已关注", ZunoButton::kForceTitleState);
  // A title for kForceTitleState is stored but not shown until full force.
  EXPECT_EQ(button->currentTitle(), "关注");
  EXPECT_EQ(button->maximumForceTitle(), "已关注");

  // Without force touch nothing happens.
  button->pressWithForce(1, 1);
  EXPECT_EQ(button->currentTitle(), "关注");

  button->setForceTouchAvailable(true);
  button->pressWithForce(0.5, 1);
  EXPECT_TRUE(button->isCoverAttached());
  // Half force with force touch on attaches the cover at 0.7 of the highlight alpha: 0.7 x 0.2 =
  // 0.14.
  EXPECT_NEAR(button->coverlayer()->backgroundColor()->alpha(), 0.7 * 0.2, 1e-6);
  EXPECT_EQ(button->currentTitle(), "关注");
  button->pressWithForce(1, 1);
  EXPECT_EQ(button->currentTitle(), "已关注");
  // The normal title is saved in tmpTitle while the force title shows.
  EXPECT_EQ(button->tmpTitle(), "关注");
  button->pressWithForce(0.4, 1);
  // Dropping to 0.4 restores the normal title.
  EXPECT_EQ(button->currentTitle(), "关注");
  button->pressWithForce(1, 1);
  button->touchEnd();
  // touchEnd puts back the saved title and detaches the cover.
  EXPECT_EQ(button->currentTitle(), "关注");
  EXPECT_FALSE(button->isCoverAttached());

  const auto grey = ZunoButton::getRedGreenBlueAlpha(gfx::Color::fromWhite(0.5, 0.25));
  // The array is red, green, blue and alpha; a grey splits into three equal channels.
  EXPECT_EQ(grey, (std::array<double, 4>{0.5, 0.5, 0.5, 0.25}));
  // No colour yields all zeros.
  EXPECT_EQ(ZunoButton::getRedGreenBlueAlpha(std::nullopt), (std::array<double, 4>{0, 0, 0, 0}));
}

// ---- Theme

TEST(ThemePalette, SameObjectsAndValues) {
  // Address equality: the aliases return the very same colour object, not equal copies.
  EXPECT_EQ(&ZNThemePalette::appTextColor_ThemeHighLight(), &ZNThemePalette::appThemeColor());
  EXPECT_EQ(&ZNThemePalette::appBackgroundColor_ThemeDark(), &ZNThemePalette::appThemeColor());
  EXPECT_EQ(&ZNThemePalette::appTintColor_Theme(), &ZNThemePalette::appTintColor_Theme());
  EXPECT_EQ(ZNThemePalette::appThemeColor().hexString(), "#DE698C");
  EXPECT_EQ(ZNThemePalette::appTextColor_ThemeDark().hexString(), "#D3537E");
  EXPECT_EQ(ZNThemePalette::appBackgroundColor_MonoDark_PlayerPanel().hexString(), "#272727");
  // The hex text omits alpha, so alpha is checked on its own.
  EXPECT_NEAR(ZNThemePalette::appBackgroundColor_MonoDark_PlayerPanel().alpha(), 0.7, 1e-6);
  EXPECT_NEAR(ZNThemePalette::appTextColor_MonoLight_TextFieldPlaceHolder().alpha(), 0.5, 1e-9);
  EXPECT_EQ(ZNThemeKit::appFont_MediaLabel()->pointSize(), 14);
}

TEST(ThemeViews, BackgroundByThemeAndStyle) {
  // Each case pairs a theme number and a style number with the background hex the view must get.
  struct Case {
    int32_t theme, style;
    const char* hex;
  };
  const Case cases[] = {{2, 0, "#DE698C"},  {1, 0, "#F6F6F6"}, {2, 5, "#DE698C"},
                        {1, 10, "#F6F6F6"}, {1, 6, "#F3F3F3"}, {1, 7, "#60494F"},
                        {2, 8, "#403E4A"},  {1, 9, "#494752"}, {2, 13, "#272727"}};
  for (const auto& c : cases) {
    ui::View view;
    view.setAlpha(0.5);
    ZNTheme::setZNTheme(view, c.theme, c.style);
    ASSERT_TRUE(view.backgroundColor());
    EXPECT_EQ(view.backgroundColor()->hexString(), c.hex) << c.theme << "/" << c.style;
    // Every style but 13 leaves the alpha of 0.5 alone; style 13 resets it to 1.
    EXPECT_DOUBLE_EQ(view.alpha(), c.style == 13 ? 1 : 0.5);
  }
}

TEST(ThemeControls, ButtonLabelSliderRules) {
  KitTestEnvironment env;
  ui::Button button;
  ZNTheme::setZNTheme(button, 2, 3);
  // The colour goes into a background image while the background colour stays clear.
  EXPECT_EQ(button.backgroundColor(), gfx::Color::clearColor());
  ASSERT_TRUE(button.backgroundImage(ui::ControlStateNormal));
  // Red 222 is the DE byte of the #DE698C theme colour.
  EXPECT_EQ(button.backgroundImage(ui::ControlStateNormal)->colorAtPoint({0.5, 0.5}).red8(), 222);
  EXPECT_EQ(button.titleColor(ui::ControlStateNormal), gfx::Color::whiteColor());
  EXPECT_DOUBLE_EQ(button.cornerRadius(), 3);
  EXPECT_TRUE(button.clipsToBounds());

  ui::Label label;
  ZNTheme::setZNTheme(label, 2, 10);
  EXPECT_EQ(label.backgroundColor()->hexString(), "#DE698C");
  EXPECT_TRUE(label.font()->isBold());
  EXPECT_EQ(label.font()->pointSize(), 22);
  EXPECT_EQ(label.textColor(), gfx::Color::whiteColor());
  ZNTheme::setTextWithTimeInterval(label, 7384, 0);
  // 7384 seconds are 123 minutes and 4 seconds; minutes are not folded into hours.
  EXPECT_EQ(label.text(), "123:04");

  ui::Slider plain;
  plain.setAlpha(0.4);
  ZNTheme::setZNTheme(plain, 1, 12);
  EXPECT_EQ(plain.backgroundColor(), gfx::Color::clearColor());
  // Theme 1 leaves the slider untransformed and keeps its alpha of 0.4.
  EXPECT_TRUE(plain.transform().isIdentity());
  EXPECT_DOUBLE_EQ(plain.alpha(), 0.4);
  ZNTheme::setZNTheme(plain, 2, 12);
  // Theme 2 with style 12 sets a transform whose b component is -1.
  EXPECT_NEAR(plain.transform().b, -1, 1e-9);

  auto drawn = std::make_shared<ZNUIButton>(gfx::Rect{0, 0, 60, 30});
  env.window()->addSubview(drawn);
  // The snapshot makes the button draw, after which it has set its own alpha and highlighted
  // image.
  env.window()->snapshotImage();
  EXPECT_EQ(drawn->backgroundColor(), gfx::Color::clearColor());
  EXPECT_DOUBLE_EQ(drawn->alpha(), 0.3);
  ASSERT_TRUE(drawn->backgroundImage(ui::ControlStateHighlighted));
  EXPECT_EQ(drawn->backgroundImage(ui::ControlStateHighlighted)->colorAtPoint({0.5, 0.5}).red8(),
            128);

  std::vector<std::shared_ptr<ui::View>> none;
  // An empty list counts as all hidden.
  EXPECT_TRUE(ZNTheme::isAllHidden(none));
  auto a = std::make_shared<ui::View>(), b = std::make_shared<ui::View>();
  std::vector<std::shared_ptr<ui::View>> views{a, b};
  EXPECT_FALSE(ZNTheme::isAllHidden(views));
  ZNTheme::setHidden(views, true);
  EXPECT_TRUE(ZNTheme::isAllHidden(views));
  ZNTheme::setAlpha(views, 0.2);
  // setAlpha reaches every view in the list, including the last.
  EXPECT_DOUBLE_EQ(b->alpha(), 0.2);
}

TEST(ThemeSlider, SecondSliderFollowsTheRange) {
  KitTestEnvironment env;
  auto slider = std::make_shared<ZNUISlider>(gfx::Rect{0, 0, 200, 30});
  slider->setMaximumValue(50);
  EXPECT_FALSE(slider->hasSecondSlider());
  // secondSlider builds the slider on first access and returns the same instance after that;
  // hasSecondSlider stays false until then.
  auto second = slider->secondSlider();
  EXPECT_EQ(slider->secondSlider(), second);
  // It takes the maximum that was set before it existed.
  EXPECT_DOUBLE_EQ(second->maximumValue(), 50);
  EXPECT_FALSE(second->isUserInteractionEnabled());
  // It is inserted as the first subview, below any later ones.
  EXPECT_EQ(slider->subviews().front(), second);
  slider->setMaximumValue(100);
  slider->setMinimumValue(10);
  // Later range changes reach it too.
  EXPECT_DOUBLE_EQ(second->maximumValue(), 100);
  EXPECT_DOUBLE_EQ(second->minimumValue(), 10);
  slider->setFrame({0, 0, 300, 30});
  slider->layoutIfNeeded();
  // Layout sizes it to the slider's bounds.
  EXPECT_EQ(second->frame(), slider->bounds());
  EXPECT_DOUBLE_EQ(slider->trackRectForBounds(slider->bounds()).height(), 3);
  // A 3-point track centred in 30 points starts at (30 - 3) / 2 = 13.5.
  EXPECT_DOUBLE_EQ(slider->trackRectForBounds(slider->bounds()).y(), 13.5);
  EXPECT_DOUBLE_EQ(slider->thumbRectForBounds(slider->bounds(), {}, 0).height(), 15);

  auto themed = std::make_shared<ZNUISlider>(gfx::Rect{0, 0, 200, 30});
  // Style 11 builds the second slider itself and gives the main slider a theme-red minimum track
  // and a clear maximum track.
  ZNTheme::setZNTheme(*themed, 2, 11);
  ASSERT_TRUE(themed->hasSecondSlider());
  ASSERT_TRUE(themed->minimumTrackImage(ui::ControlStateNormal));
  EXPECT_EQ(themed->minimumTrackImage(ui::ControlStateNormal)->colorAtPoint({0.5, 0.5}).red8(),
            222);
  EXPECT_EQ(themed->maximumTrackImage(ui::ControlStateNormal)->colorAtPoint({0.5, 0.5}).alpha8(),
            0);
  ASSERT_TRUE(themed->secondSlider()->thumbImage());
  // The second slider's thumb image is fully transparent.
  EXPECT_EQ(themed->secondSlider()->thumbImage()->colorAtPoint({0.5, 0.5}).alpha8(), 0);
}

}  // namespace
