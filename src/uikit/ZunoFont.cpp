#include "uikit/ZunoFont.h"

#include <mutex>
#include <system_error>

#include "platform/base/AppFolders.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "uikit/ETConverter.h"
#include "uikit/ZunoFontRegistry.h"

namespace fs = std::filesystem;

namespace {

struct State {
  base::CheckedMutex mutex;
  std::string currentName GUARDED_BY(mutex) = ZunoFont::kAppFontName;
  fs::path sourcePath GUARDED_BY(mutex);
  std::shared_ptr<ZunoFontRegistry> registry GUARDED_BY(mutex);
  std::shared_ptr<base::Executor> conversionQueue GUARDED_BY(mutex);
};

State& state() {
  static State s;
  return s;
}

std::shared_ptr<ZunoFontRegistry> registry() {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  return state().registry ? state().registry : ZunoFontRegistry::platform();
}

void setCurrentName(const std::string& name) {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  state().currentName = name;
}

// The font folder exists as a folder afterwards (a plain file in its place is removed).
void prepareFontFolder() {
  const fs::path folder = ZunoFont::fontFolder();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder, ec)) && !fs::is_directory(folder, ec))
    fs::remove(folder, ec);
  if (!fs::is_directory(folder, ec))
    fs::create_directories(folder, ec);
}

}  // namespace

void ZunoFont::load() {
  setCurrentName(kAppFontName);
  if (registry()->fontNamed(kAppFontName, 12))
    return;
  if (!registerFont())
    setCurrentName(kFallbackFontName);
}

gfx::FontPtr ZunoFont::fontWithSize(double pointSize) {
  const std::string name = currentFontName();
  auto fonts = registry();
  gfx::FontPtr font = fonts->fontNamed(name, pointSize);
  // The fallback face may not exist on this platform under its phone name.
  if (!font && name == kFallbackFontName)
    font = fonts->systemFont(pointSize);
  return font;
}

bool ZunoFont::registerFont() {
  prepareFontFolder();
  const fs::path source = sourceFontPath();
  std::error_code ec;
  if (source.empty() || !fs::is_regular_file(source, ec))
    return false;
  const fs::path converted = convertedFontPath();
  if (fs::exists(converted, ec))
    return installFont(converted.string());

  std::shared_ptr<base::Executor> queue;
  {
    std::lock_guard<base::CheckedMutex> lock(state().mutex);
    queue = state().conversionQueue;
  }
  if (!queue)
    queue = base::DispatchQueue::global(base::QueuePriority::Default);
  queue->post([source, converted] {
    if (!ETConverter::ttfFromFTF(source.string(), converted.string(), std::nullopt, 0)) {
      // A font file that cannot be read, or is no font, is as broken as a missing one: the
      // text keeps the fallback font, and the log says which file.
      base::Log::write("font: " + source.string() +
                       " cannot be made into the app font; the text keeps the fallback font");
      return;
    }
    // A registration that fails keeps the fallback name: the app font's own name would then
    // name no face, and every label given fontWithSize() would fall back to a default size.
    base::DispatchQueue::main()->async([converted] { installFont(converted.string()); });
  });
  return false;
}

bool ZunoFont::installFont(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec))
    return false;
  std::optional<std::string> name = registry()->registerFontFile(path);
  if (!name || name->empty()) {
    // The next launch converts again; the log says why this file went, as for a source that
    // cannot be converted.
    base::FileUtil::ReadError error;
    const std::string why = base::FileUtil::readFile(path, error) ? "it is no font" : error.text;
    base::Log::write("font: " + path + " cannot be registered (" + why +
                     "); it is removed and made again at the next start");
    fs::remove(path, ec);
    return false;
  }
  setCurrentName(*name);
  return true;
}

std::string ZunoFont::currentFontName() {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  return state().currentName;
}

fs::path ZunoFont::fontFolder() {
  return base::AppFolders::documents() / "fonts";
}

fs::path ZunoFont::convertedFontPath() {
  return fontFolder() / kConvertedFileName;
}

fs::path ZunoFont::sourceFontPath() {
  {
    std::lock_guard<base::CheckedMutex> lock(state().mutex);
    if (!state().sourcePath.empty())
      return state().sourcePath;
  }
  std::error_code ec;
  const fs::path resource = base::AppFolders::resource(kSourceResource);
  if (fs::is_regular_file(resource, ec))
    return resource;
#ifdef ZUNO_APP_FONT_BUILD_PATH
  // The build makes the compact font into its own resources folder.
  if (fs::is_regular_file(ZUNO_APP_FONT_BUILD_PATH, ec))
    return ZUNO_APP_FONT_BUILD_PATH;
#endif
  return resource;
}

void ZunoFont::setSourceFontPath(const fs::path& path) {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  state().sourcePath = path;
}

void ZunoFont::setRegistry(std::shared_ptr<ZunoFontRegistry> fonts) {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  state().registry = std::move(fonts);
}

void ZunoFont::setConversionQueue(std::shared_ptr<base::Executor> queue) {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  state().conversionQueue = std::move(queue);
}

void ZunoFont::reset() {
  std::lock_guard<base::CheckedMutex> lock(state().mutex);
  state().currentName = kAppFontName;
  state().sourcePath.clear();
  state().registry.reset();
  state().conversionQueue.reset();
}
