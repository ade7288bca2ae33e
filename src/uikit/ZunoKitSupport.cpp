/*
 * Shared look-ups that fall back in order: the delegate's window before the key window, and the
 * app font before the system font.
 */
#include "uikit/ZunoKitSupport.h"

#include "platform/ui/Application.h"
#include "uikit/ZunoFont.h"

std::shared_ptr<ui::Window> ZunoKitSupport::mainWindow() {
  auto& app = ui::Application::shared();
  if (auto delegate = app.delegate()) {
    if (auto window = delegate->window())
      return window;
  }
  return app.keyWindow();
}

gfx::FontPtr ZunoKitSupport::appFont(double pointSize) {
  if (auto font = ZunoFont::fontWithSize(pointSize))
    return font;
  return gfx::Font::systemFont(pointSize);
}
