/*
 * Every label draws its text outlined: a kOutlineWidth stroke in kOutlineColor first, then the
 * fill.
 */
#include "gift/ZunoGiftLabel.h"

ZunoGiftLabel::ZunoGiftLabel(const gfx::Rect& frame) : ui::Label(frame) {
  gfx::TextDrawOptions outlined;
  outlined.mode = gfx::TextDrawMode::StrokeThenFill;
  outlined.strokeWidth = kOutlineWidth;
  outlined.strokeColor = kOutlineColor;
  setDrawOptions(outlined);
}
