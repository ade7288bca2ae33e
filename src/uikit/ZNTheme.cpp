/*
 * Styles views from the palette by a theme code and a style code. The view-level setZNTheme picks
 * a rule by the view's dynamic type; the button and label rules first apply the view rule and then
 * override parts of it, while both slider rules skip it. The kit slider's rule runs the plain
 * slider rule first. The array helpers send the same call to each non-null element in order.
 */
#include "uikit/ZNTheme.h"

#include <numbers>

#include "uikit/ZNThemeKit.h"
#include "uikit/ZNThemePalette.h"
#include "uikit/ZNUISlider.h"
#include "uikit/ZunoFont.h"
#include "uikit/ZunoImageBuild.h"
#include "uikit/ZunoStringMisc.h"

void ZNTheme::setZNTheme(ui::View& view, int32_t theme) {
  setZNTheme(view, theme, 0);
}

void ZNTheme::setZNTheme(ui::View& view, int32_t theme, int32_t style) {
  // Order matters: ZNUISlider is passed on as a ui::Slider, so it must be tested first or the kit
  // slider's rule would never run.
  if (auto* button = dynamic_cast<ui::Button*>(&view))
    applyButtonTheme(*button, theme, style);
  else if (auto* label = dynamic_cast<ui::Label*>(&view))
    applyLabelTheme(*label, theme, style);
  else if (auto* kitSlider = dynamic_cast<ZNUISlider*>(&view))
    applyKitSliderTheme(*kitSlider, theme, style);
  else if (auto* slider = dynamic_cast<ui::Slider*>(&view))
    applySliderTheme(*slider, theme, style);
  else
    applyViewTheme(view, theme, style);
}

void ZNTheme::applyViewTheme(ui::View& view, int32_t theme, int32_t style) {
  // Styles 6, 7, 8, 9 and 13 ignore the theme code; any other style picks the background by
  // whether theme is 2.
  switch (style) {
    case 6:
      view.setBackgroundColor(ZNThemePalette::appBackgroundColor_MonoLight_MediaLoading());
      return;
    case 7:
      view.setBackgroundColor(ZNThemePalette::appBackgroundColor_MonoDark_Menu());
      return;
    case 8:
      view.setBackgroundColor(ZNThemePalette::appBackgroundColor_MonoDark_Underlay());
      return;
    case 9:
      view.setBackgroundColor(
          ZNThemePalette::appBackgroundColor_MonoDark_UnderlayTableGroupHeader());
      return;
    case 13:
      // Alpha is set back to 1, so a view dimmed earlier (style 17 sets 0.3) shows fully when
      // restyled with 13.
      view.setAlpha(1);
      view.setBackgroundColor(ZNThemePalette::appBackgroundColor_MonoDark_PlayerPanel());
      return;
    default:
      view.setBackgroundColor(theme == 2 ? ZNThemePalette::appBackgroundColor_ThemeDark()
                                         : ZNThemePalette::appBackgroundColor_MonoLight());
  }
}

void ZNTheme::applyButtonTheme(ui::Button& button, int32_t theme, int32_t style) {
  // The view rule runs first; styles 2, 3, 4, 15 and 17 then clear the background it set, and
  // every other style keeps it.
  applyViewTheme(button, theme, style);
  const gfx::Color clear = gfx::Color::clearColor();
  switch (style) {
    case 2:
      button.setBackgroundColor(clear);
      button.setTitleColor(ZNThemePalette::appTextColor_ThemeDark(), ui::ControlStateNormal);
      button.setTitleColor(ZNThemePalette::appTextColor_GrayLight(), ui::ControlStateHighlighted);
      break;
    case 3:
      button.setBackgroundColor(clear);
      button.setBackgroundImage(ZunoImageBuild::imageWithColor(ZNThemePalette::appThemeColor()),
                                ui::ControlStateNormal);
      button.setBackgroundImage(nullptr, ui::ControlStateHighlighted);
      button.setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
      button.setTitleColor(ZNThemePalette::appTextColor_ThemeDark(), ui::ControlStateHighlighted);
      button.setCornerRadius(3);
      button.setClipsToBounds(true);
      break;
    case 4:
      button.setBackgroundColor(clear);
      button.setTitleColor(ZNThemePalette::appTextColor_ThemeDark(), ui::ControlStateNormal);
      button.setTitleColor(gfx::Color::whiteColor(), ui::ControlStateSelected);
      break;
    case 15:
      button.setBackgroundColor(clear);
      button.setBackgroundImage(ZunoImageBuild::imageWithColor(clear), ui::ControlStateNormal);
      button.setBackgroundImage(ZunoImageBuild::imageWithColor(
                                    ZNThemePalette::appBackgroundColor_MonoDark_MediaTextButton()),
                                ui::ControlStateHighlighted);
      button.titleLabel()->setFont(ZNThemeKit::appFont_MediaTextButton());
      break;
    case 17:
      button.setBackgroundColor(clear);
      button.setBackgroundImage(ZunoImageBuild::imageWithColor(clear), ui::ControlStateNormal);
      button.setBackgroundImage(ZunoImageBuild::imageWithColor(gfx::Color::grayColor()),
                                ui::ControlStateHighlighted);
      // Dims the whole button, title included, not just its background.
      button.setAlpha(0.3);
      break;
    default:
      break;
  }
}

void ZNTheme::applyLabelTheme(ui::Label& label, int32_t theme, int32_t style) {
  applyViewTheme(label, theme, style);
  // Only three (theme, style) pairs change a label beyond the view rule; every other pair keeps
  // the label's existing font and text colour.
  if (theme == 2 && style == 10) {
    label.setFont(gfx::Font::boldSystemFont(22));
    label.setTextColor(gfx::Color::whiteColor());
  } else if (theme == 2 && style == 14) {
    label.setBackgroundColor(gfx::Color::clearColor());
    label.setFont(ZNThemeKit::appFont_MediaLabel());
    label.setTextColor(gfx::Color::whiteColor());
  } else if (theme == 1 && style == 1) {
    label.setBackgroundColor(gfx::Color::clearColor());
    label.setTextColor(ZNThemePalette::appTextColor_ThemeDark());
  }
}

void ZNTheme::applySliderTheme(ui::Slider& slider, int32_t theme, int32_t style) {
  // Every slider gets a clear background, whatever the style, since the view rule is not applied
  // to sliders.
  slider.setBackgroundColor(gfx::Color::clearColor());
  if (theme == 2 && style == 12) {
    // A quarter turn of the whole slider, so its track runs vertically.
    slider.setTransform(gfx::AffineTransform::rotation(-std::numbers::pi / 2));
    slider.setOpaque(true);
    setMinimumTrackImageWithColor(slider, ZNThemePalette::appFillColor_ThemeDark_PlayerProgress(),
                                  ui::ControlStateNormal);
    setMaximumTrackImageWithColor(slider,
                                  ZNThemePalette::appBackgroundColor_ThemeDark_PlayerProgress(),
                                  ui::ControlStateNormal);
  }
}

void ZNTheme::applyKitSliderTheme(ZNUISlider& slider, int32_t theme, int32_t style) {
  // The plain slider rule runs first, so a kit slider styled theme 2, style 12 also gets that
  // rotation and those track images.
  applySliderTheme(slider, theme, style);
  slider.setBackgroundColor(gfx::Color::clearColor());
  if (theme == 2 && style == 11) {
    slider.setOpaque(true);
    setMinimumTrackImageWithColor(slider, ZNThemePalette::appFillColor_ThemeDark_PlayerProgress(),
                                  ui::ControlStateNormal);
    // The main slider's upper track is clear, and the second slider carries the progress
    // background colour.
    setMaximumTrackImageWithColor(slider, gfx::Color::clearColor(), ui::ControlStateNormal);
    auto second = slider.secondSlider();
    second->setOpaque(true);
    setMinimumTrackImageWithColor(*second,
                                  ZNThemePalette::appFillColor_ThemeDark_PlayerSecondProgress(),
                                  ui::ControlStateNormal);
    setMaximumTrackImageWithColor(*second,
                                  ZNThemePalette::appBackgroundColor_ThemeDark_PlayerProgress(),
                                  ui::ControlStateNormal);
    // An image with no content: the second slider shows no thumb.
    second->setThumbImage(gfx::Image::filled(gfx::Color::clearColor(), {1, 1}));
  }
}

void ZNTheme::setTextWithTimeInterval(ui::Label& label, double seconds, int64_t style) {
  // The text format depends on both the seconds and the style code passed through.
  label.setText(ZunoStringMisc::stringWithTimeInterval(seconds, style));
}

void ZNTheme::setMinimumTrackImageWithColor(ui::Slider& slider, gfx::Color color, uint32_t state) {
  // A kit slider takes an image for any state. A platform slider has only one tint per track, so
  // it is set only for the normal state and other states are ignored.
  if (auto* kit = dynamic_cast<ZNUISlider*>(&slider))
    kit->setMinimumTrackImage(ZunoImageBuild::imageWithColor(color), state);
  else if (state == ui::ControlStateNormal)
    slider.setMinimumTrackTintColor(color);
}

void ZNTheme::setMaximumTrackImageWithColor(ui::Slider& slider, gfx::Color color, uint32_t state) {
  if (auto* kit = dynamic_cast<ZNUISlider*>(&slider))
    kit->setMaximumTrackImage(ZunoImageBuild::imageWithColor(color), state);
  else if (state == ui::ControlStateNormal)
    slider.setMaximumTrackTintColor(color);
}

void ZNTheme::setZNCommonStyle(ui::TableViewCell& cell) {
  cell.setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
}

void ZNTheme::setZNTheme(const std::vector<std::shared_ptr<ui::View>>& views,
                         int32_t theme,
                         int32_t style) {
  for (const auto& view : views) {
    // Null elements are skipped, and the rest keep their order.
    if (view)
      setZNTheme(*view, theme, style);
  }
}

void ZNTheme::setHidden(const std::vector<std::shared_ptr<ui::View>>& views, bool hidden) {
  for (const auto& view : views) {
    if (view)
      view->setHidden(hidden);
  }
}

void ZNTheme::setAlpha(const std::vector<std::shared_ptr<ui::View>>& views, double alpha) {
  for (const auto& view : views) {
    if (view)
      view->setAlpha(alpha);
  }
}

bool ZNTheme::isAllHidden(const std::vector<std::shared_ptr<ui::View>>& views) {
  for (const auto& view : views) {
    // Null elements count as hidden, so an array holding only nulls returns true.
    if (view && !view->isHidden())
      return false;
  }
  return true;
}
