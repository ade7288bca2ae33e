#pragma once

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

// Border and rounded corners in one call: clipping on, then border colour, border width and
// corner radius.
class ZNViewEllipse {
 public:
  static void becomeEllipseViewWithBorderColor(ui::View& view,
                                               gfx::Color borderColor,
                                               double borderWidth,
                                               double cornerRadius);
};
