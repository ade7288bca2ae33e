#include "danmaku/ZunoViewDanmaku.h"

#include <algorithm>
#include <map>
#include <string>

#include "danmaku/ZunoDanmakuLabel.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoFont.h"

namespace {

struct FontCache {
  // The app font's name when the fonts were looked up: the app font is registered some time
  // after launch, and labels made after that use it.
  std::string appFontName;
  std::map<int64_t, gfx::FontPtr> fonts;
};

FontCache& fontCache() {
  static auto* cache = new FontCache();
  return *cache;
}

}  // namespace

std::shared_ptr<ZunoDanmakuLabel> ZunoViewDanmaku::labelWithDanmaku(
    std::shared_ptr<ZunoDanmaku> danmaku) {
  auto label = std::make_shared<ZunoDanmakuLabel>();
  if (!label->setDanmaku(std::move(danmaku)))
    return nullptr;
  label->setBackgroundColor(std::nullopt);
  label->setUserInteractionEnabled(false);
  return label;
}

gfx::FontPtr ZunoViewDanmaku::getDanmakuFont(int64_t size) {
  if (ui::Screen::main().idiom() == ui::UserInterfaceIdiom::Phone)
    size = static_cast<int64_t>(static_cast<float>(size) * 0.7f);
  size = std::clamp(size, kMinFontSize, kMaxFontSize);
  FontCache& fonts = fontCache();
  std::string appFontName = ZunoFont::currentFontName();
  if (appFontName != fonts.appFontName) {
    fonts.fonts.clear();
    fonts.appFontName = std::move(appFontName);
  }
  auto& cache = fonts.fonts;
  if (auto it = cache.find(size); it != cache.end())
    return it->second;
  const double points = static_cast<double>(size);
  gfx::FontPtr font = gfx::Font::named(kDanmakuFontName, points);
  if (!font)
    font = ZunoFont::fontWithSize(points);
  if (!font)
    font = gfx::Font::systemFont(points);
  if (cache.size() >= kFontCacheLimit)
    cache.clear();
  cache.emplace(size, font);
  return font;
}

size_t ZunoViewDanmaku::fontCacheCount() {
  return fontCache().fonts.size();
}
