/*
 * Measures text with word wrapping inside a box. The shorter overloads pass kUnbounded for the
 * sides they leave open, and limit turns that into the engine's 0.
 */
#include "uikit/ZunoStringExtension.h"

#include "platform/gfx/TextLayout.h"

namespace {

// The text engine takes 0 for "no limit"; a negative or huge box means the same.
double limit(double v) {
  // v != v is true only for NaN. Example: kUnbounded is above 1e30 and becomes 0, while 200 stays
  // 200.
  return (v <= 0 || v >= 1e30 || v != v) ? 0 : v;
}

}  // namespace

gfx::Size ZunoStringExtension::sizeWithFont(std::string_view text,
                                            const gfx::FontPtr& font,
                                            double maxH,
                                            double maxW) {
  // Empty text measures {0, 0} without calling the engine.
  if (text.empty())
    return {0, 0};
  // A null font is measured as the 17-point system font.
  const gfx::FontPtr f = font ? font : gfx::Font::systemFont(17);
  const double w = limit(maxW);
  const double h = limit(maxH);
  return gfx::TextLayout::measure(text, f, {w, h}, gfx::LineBreakMode::WordWrap);
}

gfx::Size ZunoStringExtension::sizeWithFont(std::string_view text,
                                            const gfx::FontPtr& font,
                                            double maxW) {
  return sizeWithFont(text, font, kUnbounded, maxW);
}

gfx::Size ZunoStringExtension::sizeWithFontMaxH(std::string_view text,
                                                const gfx::FontPtr& font,
                                                double maxH) {
  return sizeWithFont(text, font, maxH, kUnbounded);
}

gfx::Size ZunoStringExtension::sizeWithFont(std::string_view text, const gfx::FontPtr& font) {
  return sizeWithFont(text, font, kUnbounded, kUnbounded);
}
