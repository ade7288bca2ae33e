/*
 * Forwards the app-font registry calls to the platform's gfx font and font-registry calls.
 * platform() hands out one shared instance, which ZunoFont uses whenever no other registry is set.
 */
#include "uikit/ZunoFontRegistry.h"

#include "platform/gfx/FontRegistry.h"

namespace {

class PlatformFontRegistry final : public ZunoFontRegistry {
 public:
  std::optional<std::string> registerFontFile(const std::string& path) override {
    return gfx::FontRegistry::registerFile(path);
  }
  gfx::FontPtr fontNamed(const std::string& name, double size) override {
    return gfx::Font::named(name, size);
  }
  gfx::FontPtr systemFont(double size) override { return gfx::Font::systemFont(size); }
};

}  // namespace

// The function-local static is made on the first call and shared by every later caller.
std::shared_ptr<ZunoFontRegistry> ZunoFontRegistry::platform() {
  static const std::shared_ptr<ZunoFontRegistry> registry =
      std::make_shared<PlatformFontRegistry>();
  return registry;
}
