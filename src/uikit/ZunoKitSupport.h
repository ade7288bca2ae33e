#pragma once

#include <memory>

#include "platform/gfx/Font.h"
#include "platform/ui/Window.h"

// Look-ups the kit's views share.
class ZunoKitSupport {
 public:
  // The application delegate's window when it keeps one, else the key window; may be null.
  static std::shared_ptr<ui::Window> mainWindow();
  // The app font at a size, or the system font of that size while the app font is not there.
  static gfx::FontPtr appFont(double pointSize);
};
