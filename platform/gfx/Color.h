#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

// An sRGB colour with straight (not premultiplied) alpha. Components are doubles in 0...1, the
// way the phone platform stores them; the 0-255 constructors divide by 255. Values outside 0...1
// are clamped on construction so equal-looking colours compare equal.
class Color {
 public:
  // Fully transparent black.
  constexpr Color() = default;
  constexpr Color(double red, double green, double blue, double alpha = 1.0)
      : r_(clamp01(red)), g_(clamp01(green)), b_(clamp01(blue)), a_(clamp01(alpha)) {}

  // Components 0-255; alpha 0...1.
  static constexpr Color rgb(int red, int green, int blue, double alpha = 1.0) {
    return Color(red / 255.0, green / 255.0, blue / 255.0, alpha);
  }
  // All four components 0-255.
  static constexpr Color rgba8(int red, int green, int blue, int alpha) {
    return Color(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
  }
  // A grey of the given white level 0...1.
  static constexpr Color fromWhite(double white, double alpha = 1.0) {
    return Color(white, white, white, alpha);
  }
  // 0xRRGGBB.
  static constexpr Color fromHexValue(uint32_t rgb, double alpha = 1.0) {
    return Color::rgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
  }
  // Parses "#RGB", "#RRGGBB", "#RRGGBBAA", with "#", "0x" or no prefix, either case, blanks
  // around allowed. Anything else answers nullopt.
  static std::optional<Color> fromHex(std::string_view text);

  constexpr double red() const { return r_; }
  constexpr double green() const { return g_; }
  constexpr double blue() const { return b_; }
  constexpr double alpha() const { return a_; }
  // Each component times 255, rounded half away from zero.
  int red8() const { return to8(r_); }
  int green8() const { return to8(g_); }
  int blue8() const { return to8(b_); }
  int alpha8() const { return to8(a_); }
  // The white level (mean of the three components).
  constexpr double whiteLevel() const { return (r_ + g_ + b_) / 3.0; }

  constexpr Color withAlpha(double alpha) const { return Color(r_, g_, b_, alpha); }
  constexpr bool isClear() const { return a_ <= 0.0; }
  constexpr bool isOpaque() const { return a_ >= 1.0; }

  // "#RRGGBB" upper case (alpha left out); "#RRGGBBAA" with includeAlpha.
  std::string hexString(bool includeAlpha = false) const;
  // 0xAARRGGBB, straight alpha.
  uint32_t argb32() const;

  constexpr bool operator==(const Color&) const = default;

  // Named colours with the phone platform's values (named ...Color so they never clash with
  // the component accessors).
  static constexpr Color clearColor() { return Color(0, 0, 0, 0); }
  static constexpr Color blackColor() { return Color(0, 0, 0); }
  static constexpr Color whiteColor() { return Color(1, 1, 1); }
  static constexpr Color darkGrayColor() { return fromWhite(1.0 / 3.0); }
  static constexpr Color grayColor() { return fromWhite(0.5); }
  static constexpr Color lightGrayColor() { return fromWhite(2.0 / 3.0); }
  static constexpr Color redColor() { return Color(1, 0, 0); }
  static constexpr Color greenColor() { return Color(0, 1, 0); }
  static constexpr Color blueColor() { return Color(0, 0, 1); }
  static constexpr Color cyanColor() { return Color(0, 1, 1); }
  static constexpr Color yellowColor() { return Color(1, 1, 0); }
  static constexpr Color magentaColor() { return Color(1, 0, 1); }
  static constexpr Color orangeColor() { return Color(1, 0.5, 0); }
  static constexpr Color purpleColor() { return Color(0.5, 0, 0.5); }
  static constexpr Color brownColor() { return Color(0.6, 0.4, 0.2); }

 private:
  static constexpr double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : (v == v ? v : 0)); }
  static int to8(double v);

  double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
};

}  // namespace gfx
