#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace gfx {

// The image file formats, read into and written from Cairo ARGB32 surfaces (premultiplied
// alpha): PNG (libpng), JPEG (libjpeg) and the first frame of a GIF (giflib). Image chooses
// the decoder by the data's leading bytes and owns what comes back.
//
// Decoders take bytes from outside: they check the picture's size against the limits before
// allocating it, and answer nullptr with a reason in `error` (when given) for data that is
// truncated, malformed or too large; they never abort or read past the data. A progressive JPEG
// of more than 500 scans is refused too: each scan is a pass over the whole picture. Every function
// may be called on any thread; none keeps state between calls.
class ImageCodecs {
 public:
  // A new surface of the given pixel size, or nullptr when Cairo cannot make it.
  static cairo_surface_t* newSurface(int width, int height);
  // A new surface filled from straight-alpha RGBA rows, `rowBytes` apart.
  static cairo_surface_t* surfaceFromRGBA(int width,
                                          int height,
                                          const uint8_t* rgba,
                                          size_t rowBytes);
  // The straight-alpha R, G, B, A of one premultiplied ARGB32 pixel.
  static void unpremultiply(uint32_t pixel, uint8_t out[4]);

  // `hasAlpha` says whether the PNG has an alpha channel or transparency.
  //
  // With `maxSide` above 0, a picture larger than that on either side comes out scaled down
  // to fit within maxSide x maxSide pixels, its shape kept, each pixel the mean of those it
  // covers. Rows are gathered into the smaller picture as they are decoded, so the whole
  // picture is never held: a JPEG is scaled by its decoder first, and only an interlaced PNG
  // (which comes in passes over the whole) and a GIF's palette indexes are held whole.
  static cairo_surface_t* decodePNG(std::span<const uint8_t> data,
                                    const ImageDecodeLimits& limits,
                                    std::string* error,
                                    bool* hasAlpha,
                                    int maxSide = 0);
  static cairo_surface_t* decodeJPEG(std::span<const uint8_t> data,
                                     const ImageDecodeLimits& limits,
                                     std::string* error,
                                     int maxSide = 0);
  static cairo_surface_t* decodeGIF(std::span<const uint8_t> data,
                                    const ImageDecodeLimits& limits,
                                    std::string* error,
                                    int maxSide = 0);

  // The encoded bytes of the surface; empty when encoding failed. JPEG quality is 1 to 100
  // (clamped); transparent pixels come out as their colour over black.
  static std::vector<uint8_t> encodePNG(cairo_surface_t* surface);
  static std::vector<uint8_t> encodeJPEG(cairo_surface_t* surface, int quality);
  // Encodes the surface as PNG straight into the file at `path` as the encoder produces it, so
  // that no copy of the whole encoded picture is held; false when the file cannot be opened or
  // encoding or writing failed (what was written by then stays).
  static bool writePNG(cairo_surface_t* surface, const std::filesystem::path& path);
};

}  // namespace gfx
