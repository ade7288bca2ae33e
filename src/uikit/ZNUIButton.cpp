/*
 * Custom-type platform button whose draw call restyles it through the theme kit just before the
 * platform paints it.
 */
#include "uikit/ZNUIButton.h"

#include "uikit/ZNTheme.h"

ZNUIButton::ZNUIButton(const gfx::Rect& frame) : ui::Button(frame, ui::ButtonType::Custom) {}

void ZNUIButton::draw(gfx::Canvas& canvas) {
  ZNTheme::setZNTheme(*this, 1, 17);
  ui::Button::draw(canvas);
}
