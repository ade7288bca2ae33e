/*
 * Paints a moving test picture into an I420 frame and draws text with a small bitmap font.
 * render() fills luma row by row from a cached band ramp plus a cached grain field, writes one row
 * of chroma columns and copies it to every chroma row, then paints the bouncing block and the
 * clock through drawText(). The ramp and grain buffers live in the object and are rebuilt only
 * when the frame size changes, so repeated calls at one size reuse them.
 */
#include "platform/media/SyntheticPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace media {

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel.
const uint8_t* glyph(char c) {
  static const uint8_t digits[10][7] = {{14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},
                                        {14, 17, 1, 2, 4, 8, 31},     {31, 2, 4, 2, 1, 17, 14},
                                        {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},
                                        {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},
                                        {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12}};
  static const uint8_t letters[26][7] = {
      {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
      {28, 18, 17, 17, 17, 18, 28}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
      {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
      {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
      {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
      {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
      {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
      {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
      {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31}};
  static const uint8_t colon[7] = {0, 12, 12, 0, 12, 12, 0};
  static const uint8_t dot[7] = {0, 0, 0, 0, 0, 12, 12};
  static const uint8_t space[7] = {0, 0, 0, 0, 0, 0, 0};
  // Any other character, lowercase letters included, draws as a blank cell.
  if (c >= '0' && c <= '9')
    return digits[c - '0'];
  if (c >= 'A' && c <= 'Z')
    return letters[c - 'A'];
  if (c == ':')
    return colon;
  if (c == '.')
    return dot;
  return space;
}

void fillRect(VideoFrame& f, int x0, int y0, int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  // Clips the rectangle to the frame, e.g. x0 = -4 and w = 10 give columns 0 to 5; chroma uses
  // halved coordinates, so even positions and sizes keep the planes lined up.
  const int x1 = std::min(f.width(), x0 + w), y1 = std::min(f.height(), y0 + h);
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  for (int yy = y0; yy < y1; ++yy)
    std::fill(f.y() + size_t(yy) * f.strideY() + x0, f.y() + size_t(yy) * f.strideY() + x1, y);
  for (int yy = y0 / 2; yy < y1 / 2; ++yy) {
    std::fill(f.u() + size_t(yy) * f.strideUV() + x0 / 2,
              f.u() + size_t(yy) * f.strideUV() + x1 / 2, u);
    std::fill(f.v() + size_t(yy) * f.strideUV() + x0 / 2,
              f.v() + size_t(yy) * f.strideUV() + x1 / 2, v);
  }
}

// One row of luma: ramp plus base plus grain, kept in video range. The row, the ramp and the
// grain never overlap; saying so lets the compiler use vector code for the fixed-size blocks.
void shadeRow(uint8_t* __restrict row,
              const uint8_t* __restrict ramp,
              const int8_t* __restrict grain,
              int w,
              int base) {
  // Sums are clamped to 16..235, the luma video range.
  auto pixel = [base](uint8_t r, int8_t g) { return uint8_t(std::clamp(r + base + g, 16, 235)); };
  constexpr int kBlock = 32;
  int x = 0;
  // Full blocks of 32 first, then the remainder one pixel at a time.
  for (; x + kBlock <= w; x += kBlock)
    for (int i = 0; i < kBlock; ++i)
      row[x + i] = pixel(ramp[x + i], grain[x + i]);
  for (; x < w; ++x)
    row[x] = pixel(ramp[x], grain[x]);
}

}  // namespace

void SyntheticPicture::drawText(VideoFrame& frame,
                                const std::string& text,
                                int x,
                                int y,
                                int scale,
                                uint8_t luma) {
  for (int pass = 0; pass < 2; ++pass) {
    // First a dark outline one pixel wide, then the glyphs.
    const int grow = pass == 0 ? std::max(1, scale / 2) : 0;
    const uint8_t value = pass == 0 ? 16 : luma;
    int cx = x;
    for (char c : text) {
      const uint8_t* g = glyph(c);
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g[row] & (16 >> col)) {
            const int px = cx + col * scale - grow, py = y + row * scale - grow;
            const int x1 = std::min(frame.width(), px + scale + 2 * grow);
            const int y1 = std::min(frame.height(), py + scale + 2 * grow);
            for (int yy = std::max(0, py); yy < y1; ++yy)
              for (int xx = std::max(0, px); xx < x1; ++xx)
                frame.y()[size_t(yy) * frame.strideY() + xx] = value;
          }
      // Five glyph columns plus one blank column per character.
      cx += 6 * scale;
    }
  }
}

void SyntheticPicture::render(VideoFrame& f, double seconds, bool front, bool torch) {
  if (f.empty())
    return;
  const int w = f.width(), h = f.height();
  // Grain rows are 64 wider than the picture so a sideways drift up to 63 still reads w values;
  // the seed follows `front` only when the field is rebuilt.
  if (grainW_ != w + 64 || grainH_ != h) {
    grainW_ = w + 64;
    grainH_ = h;
    grain_.resize(size_t(grainW_) * grainH_);
    std::mt19937 rng(front ? 2 : 1);
    std::uniform_int_distribution<int> d(-14, 14);
    for (auto& g : grain_)
      g = int8_t(d(rng));
  }
  // Diagonal bands drifting with time; the grain slides sideways. A band repeats every
  // kBandPeriod pixels along a row, so each row is a slice of one precomputed ramp.
  constexpr int kBandPeriod = 1024;
  if (int(ramp_.size()) != kBandPeriod + w) {
    ramp_.resize(size_t(kBandPeriod) + w);
    for (int k = 0; k < int(ramp_.size()); ++k) {
      // Eight pixels per step and 128 steps climbing then falling give a period of 1024; e.g. k =
      // 560 is step 70, mirrored to 57, value 60 + 114 = 174. With 1024 + w entries a slice from
      // any offset below 1024 has w values.
      const int band = (k >> 3) & 127;
      ramp_[size_t(k)] = uint8_t(60 + (band < 64 ? band : 127 - band) * 2);
    }
  }
  const int shift = int(seconds * 120.0);
  const int drift = int(seconds * 32.0) % 64;
  const int base = torch ? 40 : 0;
  for (int y = 0; y < h; ++y)
    shadeRow(f.y() + size_t(y) * f.strideY(),
             ramp_.data() + ((y + shift) % kBandPeriod + kBandPeriod) % kBandPeriod,
             grain_.data() + size_t(y) * grainW_ + drift, w, base);
  // Colour columns drifting sideways: every chroma row is the same.
  const uint8_t u0 = front ? 150 : 100, v0 = front ? 110 : 150;
  if (h >= 2) {
    uint8_t* ru = f.u();
    uint8_t* rv = f.v();
    for (int x = 0; x < w / 2; ++x) {
      // The colour steps every 32 luma pixels through 16 values, so U runs from u0 to u0 + 15 and
      // V from v0 down to v0 - 15.
      const int t = ((x * 2 + shift / 2) >> 5) & 15;
      ru[x] = uint8_t(u0 + t);
      rv[x] = uint8_t(v0 - t);
    }
    for (int y = 1; y < h / 2; ++y) {
      std::memcpy(f.u() + size_t(y) * f.strideUV(), ru, size_t(w / 2));
      std::memcpy(f.v() + size_t(y) * f.strideUV(), rv, size_t(w / 2));
    }
  }
  // A block bouncing across the picture.
  const int size = std::max(16, w / 6) & ~1;
  // Triangle waves between 1 and 0: at 0 seconds the block sits at the right and bottom edges.
  const double px = std::fabs(std::fmod(seconds * 0.37, 2.0) - 1.0);
  const double py = std::fabs(std::fmod(seconds * 0.23, 2.0) - 1.0);
  fillRect(f, int(px * (w - size)) & ~1, int(py * (h - size)) & ~1, size, size, 210, 90, 200);

  // The clock: wall time with milliseconds, and which camera this is.
  const double wall = seconds;
  const long total = long(wall * 1000.0);
  char text[32];
  // E.g. 3725.5 seconds gives 3725500 ms and the text 01:02:05.500.
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", (total / 3600000) % 24,
                (total / 60000) % 60, (total / 1000) % 60, total % 1000);
  // A 1280-wide frame gives scale 10; the clock's 7-row glyphs start 4 scales above the middle and
  // the label starts 3 scales below the clock's bottom.
  const int scale = std::max(2, w / 120);
  drawText(f, text, scale * 4, h / 2 - 4 * scale, scale, 235);
  drawText(f, front ? "FRONT" : "BACK", scale * 4, h / 2 + 6 * scale, scale, 235);
}

}  // namespace media
