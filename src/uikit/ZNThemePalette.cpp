/*
 * Each palette colour is a function-local static, built once on its first call and returned by
 * reference, so returned references stay valid for the life of the program. Every colour is made
 * from 0–255 components through make. The aliases return another colour's very object instead of
 * building a copy.
 */
#include "uikit/ZNThemePalette.h"

namespace {

// Components n/255 and the alpha in single precision, as the palette was defined.
gfx::Color make(int r, int g, int b, float a) {
  // The division is done in float: a component of 222 gives 222 / 255 ≈ 0.8706. The alpha passes
  // through unchanged.
  return gfx::Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                    static_cast<float>(b) / 255.0f, a);
}

}  // namespace

const gfx::Color& ZNThemePalette::appThemeColor() {
  // The same components appear again in the two progress fills below, at alphas 0.7 and 0.5.
  static const gfx::Color color = make(222, 105, 140, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appTintColor_Theme() {
  static const gfx::Color color = make(255, 137, 186, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appTextColor_ThemeDark() {
  static const gfx::Color color = make(211, 83, 126, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appTextColor_ThemeLight() {
  static const gfx::Color color = make(239, 180, 198, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appTextColor_GrayLight() {
  static const gfx::Color color = make(142, 142, 142, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appTextColor_MonoLight_TextFieldPlaceHolder() {
  // White at half alpha.
  static const gfx::Color color = make(255, 255, 255, 0.5f);
  return color;
}

const gfx::Color& ZNThemePalette::appTextColor_ThemeHighLight() {
  // Returns the very object appThemeColor returns, so the two references are the same address.
  return appThemeColor();
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoLight() {
  static const gfx::Color color = make(246, 246, 246, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoDark() {
  static const gfx::Color color = make(53, 53, 53, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_ThemeDark() {
  // Also the theme colour's object, so this background always matches appThemeColor.
  return appThemeColor();
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoDark_Menu() {
  static const gfx::Color color = make(96, 73, 79, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoDark_Underlay() {
  static const gfx::Color color = make(64, 62, 74, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoDark_UnderlayTableGroupHeader() {
  static const gfx::Color color = make(73, 71, 82, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoLight_MediaLoading() {
  static const gfx::Color color = make(243, 243, 243, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appForegroundColor_MonoDark_Shadow() {
  static const gfx::Color color = make(97, 97, 97, 0.5f);
  return color;
}

const gfx::Color& ZNThemePalette::appForegroundColor_RankDark_Shadow() {
  static const gfx::Color color = make(219, 212, 197, 1.0f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoDark_PlayerPanel() {
  // The player panel is drawn at 0.7 alpha; the applyViewTheme rule for style 13 also resets view
  // alpha to 1, so only this colour's alpha makes it translucent.
  static const gfx::Color color = make(39, 39, 39, 0.7f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_ThemeDark_PlayerProgress() {
  // Both the plain slider's and the second slider's upper tracks use this colour in ZNTheme's
  // player rules.
  static const gfx::Color color = make(74, 74, 74, 0.7f);
  return color;
}

const gfx::Color& ZNThemePalette::appFillColor_ThemeDark_PlayerProgress() {
  static const gfx::Color color = make(222, 105, 140, 0.7f);
  return color;
}

const gfx::Color& ZNThemePalette::appFillColor_ThemeDark_PlayerSecondProgress() {
  static const gfx::Color color = make(222, 105, 140, 0.5f);
  return color;
}

const gfx::Color& ZNThemePalette::appBackgroundColor_MonoDark_MediaTextButton() {
  static const gfx::Color color = make(107, 111, 113, 0.5f);
  return color;
}
