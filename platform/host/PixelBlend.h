#pragma once

#include <cstdint>

namespace host {

// Premultiplied `over` of 32-bit pixels (B, G, R, A in memory, Cairo's ARGB32 on a little-endian
// machine) onto others: each channel of `to` becomes s + d × (255 − sa) / 255, where s is the
// source's channel, and sa its alpha, after every one of its channels is multiplied by
// `level` / 255 (a faded sprite). Divisions round to nearest. The fourth byte of `to` is computed
// as the others and need not be an alpha that anything reads.
//
// Blending a sprite or the layer over the preview is most of what the window does for each
// picture: clear pixels are skipped eight at a time, and a picture is faded as it is blended
// instead of into a faded copy made first.
class PixelBlend {
 public:
  // Blends `rows` rows of `width` pixels of `from` (rows `fromStride` bytes apart) over `to`
  // (rows `toStride` bytes apart) at `level` (0-255; 255 is the pixels as they are). With
  // `portable`, one pixel at a time as on any machine: what the fast path must give, for tests.
  static void over(const uint8_t* from,
                   int fromStride,
                   uint8_t* to,
                   int toStride,
                   int width,
                   int rows,
                   int level = 255,
                   bool portable = false);
};

}  // namespace host
