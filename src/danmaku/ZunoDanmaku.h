#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/Color.h"

// One comment to fly over the picture, parsed from the comment's parameter string (its seven
// or more comma-separated fields: time, display mode, font size, colour, -, sender's tag,
// member flag) and its text.
//
// Display modes: 1 scrolls right to left, 4 is fixed at the bottom, 5 fixed at the top, 6
// scrolls left to right; any other mode is kept but never shown.
//
// The class also holds the display values the overlay, its labels and their animations read
// (speed, caps, alpha, stroke size), copied from the persisted settings by loadConfig(): the
// overlay reloads them before every frame so that a changed setting shows at the next frame.
//
// Main thread only.
class ZunoDanmaku {
 public:
  // The font sizes a comment is taken with; a size outside is brought to the nearer end. Below
  // 1 there is nothing to draw. Above 10000 no screen shows a line of the text, the font
  // layer draws no larger, and the size times the user's font factor stays far from the
  // integer range. Every size between keeps its own value: what a label finally draws at is
  // bounded where it is drawn.
  static constexpr int64_t kMinServerFontSize = 1;
  static constexpr int64_t kMaxServerFontSize = 10000;

  // Null when the parameter string has fewer than seven fields.
  static std::shared_ptr<ZunoDanmaku> initWithParamString(std::string_view paramString,
                                                          std::string_view text);

  int64_t type() const { return type_; }
  double timeInSeconds() const { return timeInSeconds_; }
  void setTime(double seconds) { timeInSeconds_ = seconds; }
  // Font size in points before the user's font factor: the server's size reduced for the
  // device (0.95 on a phone, 0.85 on a pad).
  int64_t windowSize() const { return windowSize_; }
  uint64_t textColorValue() const { return textColorValue_; }
  const std::string& text() const { return text_; }
  gfx::Color textColor() const { return textColor_; }
  gfx::Color strokeColor() const { return strokeColor_; }
  // Every colour but plain white counts as coloured (the coloured-comment switch).
  bool isColor() const { return isColor_; }
  // The sender's random tag.
  const std::string& rnd() const { return rnd_; }

  // An opaque colour from 0xRRGGBB. Red takes every bit above the green byte, so a value past
  // 0xFFFFFF has more than full red, which the colour clamps to full.
  static gfx::Color colorFromValue(uint64_t value);
  // The outline for a text colour: grey around dark text (every channel below 0.3), black
  // around the rest.
  static gfx::Color stockColorFromValue(uint64_t value);
  static gfx::Color strockColor();
  static gfx::Color strockColorDark();

  // Copies speed, maximum visible, maximum per firing, alpha and stroke size from the comment
  // display settings. The font factor is read by the label itself.
  static void loadConfig();
  struct LoadedConfig {
    double speed = 7.5;
    double maxVisible = 80;
    double maxPerFiring = 2;
    double alpha = 0.8;
    double strokeSize = 2;
  };
  static const LoadedConfig& loadedConfig();

 private:
  ZunoDanmaku() = default;

  int64_t type_ = 0;
  double timeInSeconds_ = 0;
  int64_t windowSize_ = 0;
  uint64_t textColorValue_ = 0;
  std::string text_;
  gfx::Color textColor_;
  gfx::Color strokeColor_;
  bool isColor_ = false;
  std::string rnd_;
};
