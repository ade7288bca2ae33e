/*
 * Both named fonts return the 14-point system font, requested again on each call.
 */
#include "uikit/ZNThemeKit.h"

gfx::FontPtr ZNThemeKit::appFont_MediaLabel() {
  return gfx::Font::systemFont(14);
}

gfx::FontPtr ZNThemeKit::appFont_MediaTextButton() {
  return gfx::Font::systemFont(14);
}
