#include "ToolBarArt.h"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/gfx/TextLayout.h"

namespace {

enum class Look { Normal, Selected, Disabled };

// The playing song's mark is an animation of this many pictures, "music_playing_0" on (the music
// panel's row plays them in turn).
constexpr int kMusicPlayingFrames = 8;

gfx::Color colourOf(Look look) {
  switch (look) {
    case Look::Selected:
      return gfx::Color::rgb(63, 201, 255);
    case Look::Disabled:
      return gfx::Color::whiteColor().withAlpha(0.35);
    case Look::Normal:
      break;
  }
  return gfx::Color::whiteColor();
}

// A ring of `size` with `glyph` in its middle.
std::function<void(gfx::Canvas&)> ringMark(double size, std::string glyph, Look look) {
  return [size, glyph = std::move(glyph), look](gfx::Canvas& c) {
    const gfx::Color colour = colourOf(look);
    c.setFillColor(gfx::Color::blackColor().withAlpha(0.25));
    c.fillEllipse({2, 2, size - 4, size - 4});
    c.setStrokeColor(colour);
    c.setLineWidth(1.5);
    c.strokeEllipse({2, 2, size - 4, size - 4});
    gfx::TextLayout text(glyph, gfx::Font::boldSystemFont(size * 0.4), colour);
    const gfx::Size t = text.size();
    text.draw(c, {(size - t.width) / 2, (size - t.height) / 2});
  };
}

// The song that is playing: three bars rising and falling out of step, one picture for each of
// the animation's frames.
std::function<void(gfx::Canvas&)> playingBars(int frame) {
  return [frame](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(63, 201, 255));
    const double phases[] = {0, 0.4, 0.75};
    for (int i = 0; i < 3; ++i) {
      const double turn = static_cast<double>(frame) / kMusicPlayingFrames + phases[i];
      const double height = 4 + 11 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * turn));
      c.fillRect({2.0 + i * 5.0, 16 - height, 3, height});
    }
  };
}

}  // namespace

bool writeToolBarArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  auto mark = [&](const std::string& name, double size, const std::string& glyph, Look look) {
    ok &= write(images / (name + "@2x.png"), {size, size}, ringMark(size, glyph, look));
  };
  // Tool bar (44 pt marks) and option fan (36 pt).
  mark("live_topic", 44, "#", Look::Normal);
  mark("live_magicFilter_normal", 44, "美", Look::Normal);
  mark("live_magicFilter_selected", 44, "美", Look::Selected);
  mark("live_danmu_setting", 44, "弹", Look::Normal);
  mark("live_coolMusic", 44, "♪", Look::Normal);
  mark("live_limit_keywork", 44, "屏", Look::Normal);
  mark("live_more_normal_portrait", 44, "···", Look::Normal);
  mark("live_more_portrait", 44, "···", Look::Selected);
  mark("live_more_normal_landscape", 44, "⋮", Look::Normal);
  mark("live_more_landscape", 44, "⋮", Look::Selected);
  mark("live_lockScreen_normal", 36, "锁", Look::Normal);
  mark("live_voiceMute_normal", 36, "麦", Look::Normal);
  mark("live_voiceMute_selected", 36, "静", Look::Selected);
  // The torch's pictures are swapped on purpose: lit shows in the selected state.
  mark("live_flashLight_selected", 36, "闪", Look::Normal);
  mark("live_flashLight_normal", 36, "闪", Look::Selected);
  mark("live_filpCamera_normal", 36, "转", Look::Normal);
  ok &= write(images / "zuno_none_empty@2x.png", {36, 36}, [](gfx::Canvas&) {});
  // Music panel controls (32 pt).
  const std::pair<const char*, const char*> controls[] = {
      {"music_mode_ordered", "顺"}, {"music_mode_repeat", "单"}, {"music_mode_random", "随"},
      {"music_last", "◀"},          {"music_play", "▶"},         {"music_next", "▶▶"},
      {"music_sound", "音"}};
  for (const auto& [name, glyph] : controls) {
    mark(std::string(name) + "_default", 32, glyph, Look::Normal);
    mark(std::string(name) + "_disabled", 32, glyph, Look::Disabled);
  }
  mark("music_stop_default", 32, "■", Look::Normal);
  for (int frame = 0; frame < kMusicPlayingFrames; ++frame)
    ok &= write(images / ("music_playing_" + std::to_string(frame) + "@2x.png"), {17, 17},
                playingBars(frame));
  return ok;
}
