#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

// Fonts added for this process only (the app's own font files), visible to Font::named and to
// text layout from then on. Safe to call from any thread.
class FontRegistry {
 public:
  // Registers a TrueType/OpenType file and answers the full name of its (first) face, or nullopt
  // when the file is missing or is not a font. Registering the same file again answers the same
  // name.
  static std::optional<std::string> registerFile(const std::filesystem::path& path);
  // Full names registered so far, in order.
  static std::vector<std::string> registeredNames();
  // Bumped on every successful registration (and on a forgetting); layout caches compare it.
  static unsigned generation();
  // Forgets the files registered from inside `folder`, as if they never were: a test's app home
  // goes with the test, and a face whose file is gone would be drawn as nothing by the next
  // test that asks for its name.
  static void forgetFilesUnderForTesting(const std::filesystem::path& folder);
};

}  // namespace gfx
