#pragma once

#include "platform/gfx/Color.h"

// The named colours of the theme kit. Each is made on its first request and the same object is
// answered for the life of the process; the aliases answer the object they name.
class ZNThemePalette {
 public:
  static const gfx::Color& appThemeColor();
  static const gfx::Color& appTintColor_Theme();
  static const gfx::Color& appTextColor_ThemeDark();
  static const gfx::Color& appTextColor_ThemeLight();
  static const gfx::Color& appTextColor_GrayLight();
  static const gfx::Color& appTextColor_MonoLight_TextFieldPlaceHolder();
  static const gfx::Color& appTextColor_ThemeHighLight();
  static const gfx::Color& appBackgroundColor_MonoLight();
  static const gfx::Color& appBackgroundColor_MonoDark();
  static const gfx::Color& appBackgroundColor_ThemeDark();
  static const gfx::Color& appBackgroundColor_MonoDark_Menu();
  static const gfx::Color& appBackgroundColor_MonoDark_Underlay();
  static const gfx::Color& appBackgroundColor_MonoDark_UnderlayTableGroupHeader();
  static const gfx::Color& appBackgroundColor_MonoLight_MediaLoading();
  static const gfx::Color& appForegroundColor_MonoDark_Shadow();
  static const gfx::Color& appForegroundColor_RankDark_Shadow();
  static const gfx::Color& appBackgroundColor_MonoDark_PlayerPanel();
  static const gfx::Color& appBackgroundColor_ThemeDark_PlayerProgress();
  static const gfx::Color& appFillColor_ThemeDark_PlayerProgress();
  static const gfx::Color& appFillColor_ThemeDark_PlayerSecondProgress();
  static const gfx::Color& appBackgroundColor_MonoDark_MediaTextButton();
};
