/*
 * Adds font files to fontconfig's per-process application set and remembers, by canonical path,
 * the face name each one gave, plus the order of those names. One mutex guards the path map and
 * the order list. An atomic generation counter is bumped after each change, so caches that compare
 * it know to drop their answers. Forgetting files clears fontconfig's whole application set and
 * adds the remaining paths back.
 */
#include "platform/gfx/FontRegistry.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/base/CheckedMutex.h"

namespace gfx {
namespace {

base::CheckedMutex& registryMutex() {
  static base::CheckedMutex m;
  return m;
}

// Each only with registryMutex() held: the analysis then finds every caller without it.
std::map<std::string, std::string>& registeredByPath() REQUIRES(registryMutex()) {
  static std::map<std::string, std::string> m GUARDED_BY(registryMutex());
  return m;
}

std::vector<std::string>& registeredOrder() REQUIRES(registryMutex()) {
  static std::vector<std::string> v GUARDED_BY(registryMutex());
  return v;
}

std::atomic<unsigned> gGeneration{0};

}  // namespace

std::optional<std::string> FontRegistry::registerFile(const std::filesystem::path& path) {
  std::error_code ec;
  // Canonicalizing gives different spellings of one file the same map key, so a second
  // registration answers the stored name without touching fontconfig or the generation.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  if (ec || !std::filesystem::is_regular_file(canonical, ec))
    return std::nullopt;
  const std::string file = canonical.string();

  std::lock_guard<base::CheckedMutex> lock(registryMutex());
  if (auto it = registeredByPath().find(file); it != registeredByPath().end())
    return it->second;

  // Read the face first: this both proves the file is a font and gives its names.
  int count = 0;
  // Queries face index 0 only; a null pattern means fontconfig could not read the file as a font.
  FcPattern* face =
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
  if (!face)
    return std::nullopt;
  std::string name;
  FcChar8* value = nullptr;
  // Prefers the full name, else family and style joined by a space, so family Foo with style Bold
  // gives Foo Bold; a face with neither is refused.
  if (FcPatternGetString(face, FC_FULLNAME, 0, &value) == FcResultMatch && value) {
    name = reinterpret_cast<const char*>(value);
  } else if (FcPatternGetString(face, FC_FAMILY, 0, &value) == FcResultMatch && value) {
    name = reinterpret_cast<const char*>(value);
    FcChar8* style = nullptr;
    if (FcPatternGetString(face, FC_STYLE, 0, &style) == FcResultMatch && style)
      name += std::string(" ") + reinterpret_cast<const char*>(style);
  }
  FcPatternDestroy(face);
  if (name.empty())
    return std::nullopt;

  // The file is recorded only after fontconfig accepts it, so the map holds no file that
  // fontconfig lacks.
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())))
    return std::nullopt;
  registeredByPath()[file] = name;
  registeredOrder().push_back(name);
  gGeneration.fetch_add(1);
  return name;
}

std::vector<std::string> FontRegistry::registeredNames() {
  std::lock_guard<base::CheckedMutex> lock(registryMutex());
  return registeredOrder();
}

unsigned FontRegistry::generation() {
  return gGeneration.load();
}

void FontRegistry::forgetFilesUnderForTesting(const std::filesystem::path& folder) {
  std::error_code ec;
  // Appending an empty part adds a trailing separator, so folder /a/b matches /a/b/x.ttf but not
  // /a/bc/x.ttf.
  const std::string prefix = (std::filesystem::weakly_canonical(folder, ec) / "").string();
  if (ec)
    return;
  std::lock_guard<base::CheckedMutex> lock(registryMutex());
  auto& byPath = registeredByPath();
  auto& order = registeredOrder();
  bool forgot = false;
  for (auto it = byPath.begin(); it != byPath.end();) {
    if (!it->first.starts_with(prefix)) {
      ++it;
      continue;
    }
    if (auto named = std::find(order.begin(), order.end(), it->second); named != order.end())
      order.erase(named);
    it = byPath.erase(it);
    forgot = true;
  }
  // When nothing matched, fontconfig and the generation are left untouched.
  if (!forgot)
    return;
  // Fontconfig forgets only all of a process's own files at once: the others are added again.
  FcConfigAppFontClear(nullptr);
  for (const auto& entry : byPath)
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(entry.first.c_str()));
  gGeneration.fetch_add(1);
}

}  // namespace gfx
