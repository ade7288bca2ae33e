#pragma once

#include "platform/gfx/Font.h"

// The theme kit's entry point and its two named fonts.
class ZNThemeKit {
 public:
  // Nothing to set up: the palette makes its colours on first request.
  static void setupAppTheme() {}
  // Both the system font of 14 points.
  static gfx::FontPtr appFont_MediaLabel();
  static gfx::FontPtr appFont_MediaTextButton();
};
