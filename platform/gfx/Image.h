#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class Canvas;
class Image;
enum class BlendMode;

// Images are immutable and shared; null means "no image".
using ImagePtr = std::shared_ptr<const Image>;

enum class ImageFormat { Unknown, PNG, JPEG, GIF };

// Input from files and the network is bounded before any pixel memory is taken. The defaults
// take camera photos (a 24-megapixel 6000x4000 one fits) and stop only what would be absurd:
// the largest picture let through needs 256 MiB of pixels.
struct ImageDecodeLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
  int64_t maxPixels = 64LL * 1000 * 1000;
  size_t maxBytes = 64u * 1024 * 1024;
};

// A bitmap of premultiplied ARGB32 pixels (a Cairo image surface) with a scale: its size in
// points is the pixel size divided by the scale. It may carry cap insets (in points) that make
// drawing into a larger rect stretch only the middle (nine-slice), leaving the corners as they are.
// Safe to share between threads once made.
class Image : public std::enable_shared_from_this<Image> {
 public:
  // Decodes PNG, JPEG or the first frame of a GIF. On failure answers null and, when `error` is
  // given, a readable reason ("image too large: 20000x20000 pixels", "truncated PNG data", ...).
  // With `maxPixelSide` above 0, a picture larger than that on either side comes out scaled
  // down to fit within it, its shape kept, without the whole picture ever being held (see
  // ImageCodecs): for pictures shown far smaller than they are.
  static ImagePtr decode(std::span<const uint8_t> data,
                         double scale = 1.0,
                         std::string* error = nullptr,
                         const ImageDecodeLimits& limits = {},
                         int maxPixelSide = 0);
  // Reads and decodes a file; the scale comes from an "@2x"/"@3x" suffix of the file's stem.
  static ImagePtr fromFile(const std::filesystem::path& path,
                           std::string* error = nullptr,
                           const ImageDecodeLimits& limits = {});
  // Reads a file and decodes it at most `maxPixelSide` pixels on either side, its shape kept,
  // at scale 1; the limits still apply to the picture in the file.
  static ImagePtr fromFileFitting(const std::filesystem::path& path,
                                  int maxPixelSide,
                                  std::string* error = nullptr,
                                  const ImageDecodeLimits& limits = {});
  // A named image of the application's resources: resources/images/<name>@3x.png, @2x.png,
  // <name>.png, then .jpg/.jpeg/.gif the same way; `name` may carry its own extension or
  // suffix. Answers null for an unknown name, one that is not a plain file name, or a file that
  // cannot be read or decoded, and then reports it (MissingPicture.h) instead of failing.
  // `preferredScale` (the screen's) chooses which variant is tried first. Shipped pictures are
  // at most screen-sized, so a file above 4096x4096 pixels (16 Mi pixels) or 16 MiB is refused
  // as broken. A named image is shared between calls while something holds it and let go with
  // its last holder (as a phone's image cache lets go under memory pressure), so the pictures of
  // a closed screen leave memory with it; the failures are remembered.
  static ImagePtr named(std::string_view name, double preferredScale = 2.0);
  // Forgets the shared named images and the failures: the next call reads its file afresh.
  static void purgeNamedCache();
  // For an image made by named(): the name and screen scale it was asked with, which give it
  // again (a holder may let go of a large picture while it is not shown and take it back after).
  // Empty for any other image, including the ones derived from a named image.
  const std::string& namedAs() const { return namedAs_; }
  double namedScale() const { return namedScale_; }
  // The resources folder: $CASTNOVA_RESOURCES, else <source dir>/resources.
  static std::filesystem::path resourcesDirectory();
  // Pixels given as straight-alpha RGBA bytes, row after row (stride = 4 * width).
  static ImagePtr fromRGBA(int pixelWidth,
                           int pixelHeight,
                           std::span<const uint8_t> rgba,
                           double scale = 1.0);
  // One colour over a size in points.
  static ImagePtr filled(Color color, Size size, double scale = 1.0);
  // Takes a reference on an ARGB32 surface (which must no longer be drawn to).
  static ImagePtr fromSurface(cairo_surface_t* surface, double scale, bool hasAlpha = true);

  static ImageFormat sniffFormat(std::span<const uint8_t> data);
  // 1, 2 or 3 from a file stem ending in "@2x"/"@3x"; 1 otherwise.
  static double scaleFromFileName(std::string_view stem);

  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // In points.
  Size size() const;
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  bool hasAlpha() const { return hasAlpha_; }

  EdgeInsets capInsets() const { return capInsets_; }
  bool isResizable() const;
  // The same pixels with cap insets in points (the middle stretches).
  ImagePtr resizable(const EdgeInsets& capInsets) const;
  // The same pixels at another scale (so another size in points).
  ImagePtr withScale(double scale) const;

  // What drawInRect draws into `pixelRect` on a target whose pixels are its coordinates, as a
  // picture of ceil(maxX) x ceil(maxY) pixels at scale 1, clear outside the rect: sampled once
  // as every drawing there would sample it, for a holder that draws it again and again with
  // Canvas::drawImagePixels. The rect starts within the first pixel (0 <= x, y < 1); null for
  // another one, an empty one, one above `maxPixels`, or when the memory cannot be had.
  ImagePtr resampled(const Rect& pixelRect, int64_t maxPixels) const;

  // The straight-alpha colour of a pixel; clear outside the image.
  Color pixelAt(int x, int y) const;
  // The pixel under a point given in points.
  Color colorAtPoint(Point p) const;
  // Straight-alpha RGBA bytes, row after row.
  std::vector<uint8_t> rgbaPixels() const;

  // Encoders answer empty data on failure. JPEG quality is 0...1 (the phone's scale); JPEG has no
  // alpha, so transparent pixels come out over black.
  std::vector<uint8_t> encodePNG() const;
  std::vector<uint8_t> encodeJPEG(double quality) const;
  // Writes the PNG to the file as it is encoded (no whole encoded copy is held); false when
  // the file cannot be opened or encoding or writing failed.
  bool writePNG(const std::filesystem::path& path) const;

  // Draws the whole image into `rect` (points), stretching by the cap insets when it has any.
  void drawInRect(Canvas& canvas, const Rect& rect) const;
  void drawInRect(Canvas& canvas, const Rect& rect, BlendMode mode, double alpha) const;
  // Draws at its own size with its top-left corner at `p`.
  void drawAtPoint(Canvas& canvas, Point p) const;

  // The backing surface (owned by the image; do not draw to it).
  cairo_surface_t* surface() const { return surface_; }

 private:
  struct Private {};

 public:
  Image(Private, cairo_surface_t* surface, double scale, EdgeInsets capInsets, bool hasAlpha);

 private:
  cairo_surface_t* surface_;
  double scale_;
  EdgeInsets capInsets_;
  bool hasAlpha_;
  std::string namedAs_;
  double namedScale_ = 0;
};

}  // namespace gfx
