/*
 * Checks Color against expected values: parsing hex text into an optional colour, formatting
 * colours back to hex, and clamping, comparing and reading components.
 */
#include "platform/gfx/Color.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

TEST(ColorTest, ParsesHexForms) {
  struct Case {
    const char* text;
    std::optional<Color> expected;
  };
  // Forms accepted here have three, six or eight hex digits, optionally after # or 0x and with
  // spaces around. "#abc" repeats each digit to AA BB CC, and eight digits add alpha 0x80. Five or
  // ten digits, non-hex letters, a bare # and colour names give nullopt.
  const Case cases[] = {
      {"#FF0000", Color::rgb(255, 0, 0)},
      {"ff8000", Color::rgb(255, 128, 0)},
      {"0x00FF00", Color::rgb(0, 255, 0)},
      {" #abc ", Color::rgb(0xaa, 0xbb, 0xcc)},
      {"#11223380", Color::rgba8(0x11, 0x22, 0x33, 0x80)},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#12345", std::nullopt},
      {"#GG0000", std::nullopt},
      {"#1234567890", std::nullopt},
      {"red", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Color::fromHex(c.text), c.expected) << c.text;
  }
}

TEST(ColorTest, HexStringRoundsHalvesUpAndLeavesAlphaOut) {
  EXPECT_EQ(Color::redColor().hexString(), "#FF0000");
  // Halves round up: green 0.5 × 255 = 127.5 becomes 0x80. Alpha is left out unless hexString is
  // given true.
  EXPECT_EQ(Color(0.5, 0, 1).hexString(), "#8000FF");
  EXPECT_EQ(Color::rgb(225, 225, 225, 0.3).hexString(), "#E1E1E1");
  EXPECT_EQ(Color::rgb(1, 2, 3, 0.5).hexString(true), "#01020380");
  EXPECT_EQ(Color::fromHexValue(0x123456).argb32(), 0xFF123456u);
}

TEST(ColorTest, ComponentsClampAndCompare) {
  // Inputs clamp into 0..1: red 1.5 reads 1, green -1 reads 0 and alpha 2 reads 1.
  const Color c(1.5, -1, 0.25, 2);
  EXPECT_DOUBLE_EQ(c.red(), 1);
  EXPECT_DOUBLE_EQ(c.green(), 0);
  EXPECT_DOUBLE_EQ(c.blue(), 0.25);
  EXPECT_DOUBLE_EQ(c.alpha(), 1);
  EXPECT_EQ(Color::fromWhite(246 / 255.0), Color::rgb(246, 246, 246));
  EXPECT_EQ(Color::grayColor().withAlpha(0.5).alpha(), 0.5);
  EXPECT_TRUE(Color::clearColor().isClear());
  EXPECT_NE(Color::blackColor(), Color::clearColor());
  EXPECT_EQ(Color(0.1, 0.2, 0.3, 0.4), Color(0.1, 0.2, 0.3, 0.4));
  EXPECT_DOUBLE_EQ(Color::lightGrayColor().whiteLevel(), 2.0 / 3.0);
}

}  // namespace
}  // namespace gfx
