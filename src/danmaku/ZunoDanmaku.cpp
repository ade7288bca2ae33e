/*
 * Parses one comment from its comma-separated parameter string and text into a ZunoDanmaku,
 * deriving its colours, outline and device-reduced size, and keeps one process-wide copy of the
 * display settings. loadConfig overwrites that copy from the shared settings; until it first runs,
 * loadedConfig returns the struct's defaults.
 */
#include "danmaku/ZunoDanmaku.h"

#include <algorithm>
#include <vector>

#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/Value.h"
#include "platform/ui/Screen.h"

namespace {

// Splits on every comma and keeps empty fields: "a,,b" gives three fields, and an empty text gives
// one empty field.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// Comments write a line break as the two characters "/n".
std::string withLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A slash not followed by n, including one at the very end, is kept as it is.
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

ZunoDanmaku::LoadedConfig& loaded() {
  // Function-local static, so it is built on first use and shared by every caller.
  static ZunoDanmaku::LoadedConfig config;
  return config;
}

}  // namespace

std::shared_ptr<ZunoDanmaku> ZunoDanmaku::initWithParamString(std::string_view paramString,
                                                              std::string_view text) {
  const std::vector<std::string_view> fields = splitFields(paramString);
  // Only fields 0, 1, 2, 3 and 5 are read below, yet seven are required.
  if (fields.size() < 7)
    return nullptr;
  std::shared_ptr<ZunoDanmaku> danmaku(new ZunoDanmaku());
  danmaku->timeInSeconds_ = base::Value(std::string(fields[0])).floatValue();
  danmaku->type_ = base::Value(std::string(fields[1])).intValue();
  const int64_t size = std::clamp(base::Value(std::string(fields[2])).intValue(),
                                  kMinServerFontSize, kMaxServerFontSize);
  danmaku->textColorValue_ = static_cast<uint64_t>(base::Value(std::string(fields[3])).intValue());
  danmaku->rnd_ = std::string(fields[5]);
  danmaku->text_ = withLineBreaks(text);
  danmaku->textColor_ = colorFromValue(danmaku->textColorValue_);
  danmaku->strokeColor_ = stockColorFromValue(danmaku->textColorValue_);
  // Only exactly 0xffffff counts as uncoloured; 0xfffffe is coloured.
  danmaku->isColor_ = danmaku->textColorValue_ != 0xffffff;
  // On a phone a size of 25 becomes 25 x 0.95 = 23.75, truncated to 23; on a pad 25 x 0.85 = 21.25
  // becomes 21.
  const float reduction =
      ui::Screen::main().idiom() == ui::UserInterfaceIdiom::Phone ? 0.95f : 0.85f;
  danmaku->windowSize_ = static_cast<int64_t>(static_cast<float>(size) * reduction);
  if (danmaku->timeInSeconds_ < 0)
    danmaku->timeInSeconds_ = 0;
  return danmaku;
}

gfx::Color ZunoDanmaku::colorFromValue(uint64_t value) {
  // 0xFF8000 gives red 1.0, green 128/255 (about 0.502) and blue 0.
  return gfx::Color(static_cast<double>(value >> 16) / 255.0,
                    static_cast<double>((value >> 8) & 0xFF) / 255.0,
                    static_cast<double>(value & 0xFF) / 255.0);
}

gfx::Color ZunoDanmaku::stockColorFromValue(uint64_t value) {
  const gfx::Color color = colorFromValue(value);
  // Dark means every channel under 0.3, about 76 of 255: 0x404040 (64 each) gets the grey outline,
  // 0x505050 (80 each) the black one.
  if (color.red() < 0.3 && color.green() < 0.3 && color.blue() < 0.3)
    return strockColor();
  return strockColorDark();
}

gfx::Color ZunoDanmaku::strockColor() {
  static const gfx::Color grey = gfx::Color::rgb(151, 151, 151, 0.8);
  return grey;
}

gfx::Color ZunoDanmaku::strockColorDark() {
  static const gfx::Color black(0, 0, 0, 0.8);
  return black;
}

void ZunoDanmaku::loadConfig() {
  const ZunoPlayerCommonDanmakuConfig& settings = ZunoPlayerCommonDanmakuConfig::sharedConfig();
  LoadedConfig& config = loaded();
  // Each call copies all five values, so a setting changed since the last call takes effect on the
  // next one.
  config.speed = settings.danmakuSpeed();
  config.maxVisible = static_cast<double>(settings.maxVisibleDanmaku());
  config.maxPerFiring = static_cast<double>(settings.maxFlyDanmakuPerFiring());
  config.alpha = settings.danmakuAlpha();
  config.strokeSize = settings.danmakuStrokeSize();
}

const ZunoDanmaku::LoadedConfig& ZunoDanmaku::loadedConfig() {
  return loaded();
}
