#pragma once

#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"

// Small building helpers shared by the live room's views.
class ZunoLiveRoomKit {
 public:
  // A picture of the app's resources at the main screen's scale (null when there is none).
  static gfx::ImagePtr image(std::string_view name);
  // A label with the font, colour and alignment set.
  static std::shared_ptr<ui::Label> label(gfx::FontPtr font,
                                          gfx::Color color,
                                          gfx::TextAlignment alignment = gfx::TextAlignment::Left);
};
