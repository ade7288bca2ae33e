/*
 * Applies the four properties directly to the given view and keeps no state; the shape depends
 * entirely on the cornerRadius passed in.
 */
#include "uikit/ZNViewEllipse.h"

void ZNViewEllipse::becomeEllipseViewWithBorderColor(ui::View& view,
                                                     gfx::Color borderColor,
                                                     double borderWidth,
                                                     double cornerRadius) {
  view.setClipsToBounds(true);
  view.setBorderColor(borderColor);
  view.setBorderWidth(borderWidth);
  view.setCornerRadius(cornerRadius);
}
