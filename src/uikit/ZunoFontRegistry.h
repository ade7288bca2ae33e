#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"

// What the app font needs of the platform's fonts: registering a TrueType file for this
// process, and fonts by exact name. Tests put a fake in its place.
class ZunoFontRegistry {
 public:
  virtual ~ZunoFontRegistry() = default;

  // Registers the file; answers its full name, or nullopt when it cannot be opened or registered.
  virtual std::optional<std::string> registerFontFile(const std::string& path) = 0;
  // The font of exactly that name at a size, or null.
  virtual gfx::FontPtr fontNamed(const std::string& name, double size) = 0;
  // The font to draw with while the app font is not available.
  virtual gfx::FontPtr systemFont(double size) = 0;

  // The platform's own registry.
  static std::shared_ptr<ZunoFontRegistry> platform();
};
