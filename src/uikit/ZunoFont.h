#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/Executor.h"
#include "platform/gfx/Font.h"

class ZunoFontRegistry;

// The app's display font. It ships in the compact form; the first launch converts it once, off
// the main thread, into a TrueType file under Documents/fonts and registers that; later
// launches register the converted file at start-up. Until then text uses the fallback font.
class ZunoFont {
 public:
  static constexpr const char* kAppFontName = "HY QiHei50";
  static constexpr const char* kFallbackFontName = "Helvetica";
  static constexpr const char* kSourceResource = "fonts/HYQiH18030F50.ttf";
  static constexpr const char* kConvertedFileName = "XueJ2312TTFV2.ttf";

  // Start-up calls this once on the main thread, before the first screen; nothing happens
  // before it (no static initialiser converts or registers anything).
  static void load();

  // The current font at `pointSize`; the fallback font while the app font is not registered.
  static gfx::FontPtr fontWithSize(double pointSize);

  // Registers the converted font when it exists, else queues its conversion; answers whether
  // the font was registered now.
  static bool registerFont();
  // Registers the TrueType file at `path` and makes it the current font. A file that cannot
  // be opened or registered is deleted (so the next launch converts again), with a log line
  // that says why, and the current font stays as it was.
  static bool installFont(const std::string& path);

  static std::string currentFontName();

  static std::filesystem::path fontFolder();
  static std::filesystem::path convertedFontPath();
  // The compact font: the resources' copy, else the one the build made.
  static std::filesystem::path sourceFontPath();

  // For tests and embedding: where the compact font is (empty: the default), the registry
  // (null: the platform's), and the queue the conversion runs on (null: the default-priority
  // global queue).
  static void setSourceFontPath(const std::filesystem::path& path);
  static void setRegistry(std::shared_ptr<ZunoFontRegistry> registry);
  static void setConversionQueue(std::shared_ptr<base::Executor> queue);
  // Forgets the current name and every setting above (tests).
  static void reset();
};
