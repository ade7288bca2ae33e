/*
 * Builds the overlay's comment labels and hands out comment fonts by point size. The first
 * labelWithDanmaku asks ZunoDanmakuLabel::fit whether and how the comment fits behind the one
 * `ahead`, then passes that fit to the second overload, which builds the label. getDanmakuFont
 * scales the size for phones and clamps it before looking it up in a process-wide map.
 */
#include "danmaku/ZunoViewDanmaku.h"

#include <algorithm>
#include <map>
#include <optional>

#include "danmaku/ZunoDanmakuLabel.h"
#include "platform/ui/Screen.h"

namespace {

std::map<int64_t, gfx::FontPtr>& fontCache() {
  // Allocated once and never deleted, so the map has no destructor to run at process exit.
  static auto* cache = new std::map<int64_t, gfx::FontPtr>();
  return *cache;
}

}  // namespace

std::shared_ptr<ZunoDanmakuLabel> ZunoViewDanmaku::labelWithDanmaku(
    std::shared_ptr<ZunoDanmaku> danmaku,
    ZunoDanmakuLabel::Measurement* ahead) {
  if (!danmaku)
    return nullptr;
  // Handed to fit as its out slot and not read again by this overload.
  std::optional<ZunoDanmakuLabel::Measurement> fresh;
  const std::optional<ZunoDanmakuLabel::Fit> fit = ZunoDanmakuLabel::fit(*danmaku, ahead, fresh);
  if (!fit)
    return nullptr;
  return labelWithDanmaku(std::move(danmaku), *fit);
}

std::shared_ptr<ZunoDanmakuLabel> ZunoViewDanmaku::labelWithDanmaku(
    std::shared_ptr<ZunoDanmaku> danmaku,
    const ZunoDanmakuLabel::Fit& fit) {
  auto label = std::make_shared<ZunoDanmakuLabel>();
  label->setDanmaku(std::move(danmaku), fit);
  label->setBackgroundColor(std::nullopt);
  label->setUserInteractionEnabled(false);
  return label;
}

gfx::FontPtr ZunoViewDanmaku::getDanmakuFont(int64_t size) {
  // The scaled value is truncated, not rounded: 25 becomes 17.5, then 17.
  if (ui::Screen::main().idiom() == ui::UserInterfaceIdiom::Phone)
    size = static_cast<int64_t>(static_cast<float>(size) * 0.7f);
  // Clamping comes after the phone cut, so a request of 1 (0.7, truncated to 0) is still drawn at
  // 1 point.
  size = std::clamp(size, kMinFontSize, kMaxFontSize);
  auto& cache = fontCache();
  if (auto it = cache.find(size); it != cache.end())
    return it->second;
  const double points = static_cast<double>(size);
  gfx::FontPtr font = gfx::Font::named(kDanmakuFontName, points);
  if (!font)
    font = gfx::Font::systemFont(points);
  // A full cache is emptied outright rather than trimmed, so it never holds more than
  // kFontCacheLimit sizes; the size that found it full becomes its only entry.
  if (cache.size() >= kFontCacheLimit)
    cache.clear();
  cache.emplace(size, font);
  return font;
}

size_t ZunoViewDanmaku::fontCacheCount() {
  return fontCache().size();
}
