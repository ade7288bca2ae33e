#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

// Small images drawn from colours at the screen's scale: flat button backgrounds, the grey
// placeholder, circles and corner pieces. The circle, placeholder and corner builders keep one
// memory cache each, emptied on every memory warning; the solid images are one point in size
// and drawn on every call. Any thread may call the builders; the warning empties the caches on
// the main queue.
class ZunoImageBuild {
 public:
  static constexpr double kDefaultTVCostLimit = 40000;

  // One point by one point of the colour.
  static gfx::ImagePtr imageWithColor(gfx::Color color);
  // The size filled with the colour; null for an empty size.
  static gfx::ImagePtr imageWithColor(gfx::Color color, gfx::Size size);
  // A filled circle of the radius; null for a radius at or below 0.
  static gfx::ImagePtr imageWithColor(gfx::Color color, double concernRadius);
  // The same with a one-point outline in the border colour.
  static gfx::ImagePtr imageWithColor(gfx::Color color,
                                      gfx::Color borderColor,
                                      double concernRadius);
  // The grey placeholder with the "default_img" icon; a zero width becomes 160, a zero height 90.
  static gfx::ImagePtr defaultTVImageWithSize(gfx::Size size);
  // Transparent but for the four corner pieces outside a rounded outline of the radius.
  static gfx::ImagePtr concernImageWithColor(gfx::Color color,
                                             gfx::Size size,
                                             double concernRadius);
  // The same pieces over the rounded outline stroked in the border colour.
  static gfx::ImagePtr concernImageWithColor(gfx::Color color,
                                             gfx::Color borderColor,
                                             gfx::Size size,
                                             double concernRadius);
  // Only the two top corner pieces.
  static gfx::ImagePtr concernImageWithColorTop(gfx::Color color,
                                                gfx::Size size,
                                                double topConcernRadius);
  // "#RRGGBB" of the colour, each component rounded to 0-255 (alpha left out).
  static std::string hexStringFromColor(gfx::Color color);

  // JPEG data of the image at the highest quality step (1.0, 0.9, ... 0.1) whose data fits
  // `maxLength` bytes; the last data tried when none fits.
  static std::vector<uint8_t> compressPhoto(const gfx::Image& image, int64_t maxLength);
  // A copy that stretches only the one-point column at `left` and row at `top`.
  static gfx::ImagePtr resizableImageWithLeft(const gfx::ImagePtr& image, double left, double top);

  // The text form of a size, as in "{160, 90}".
  static std::string sizeText(gfx::Size size);
  // Entries in each cache (tests): circle, circle with border, placeholder, corners, corners
  // with border, top corners.
  enum class CacheKind { Circle, CircleBorder, DefaultTV, Corner, CornerBorder, TopCorner };
  static size_t cacheCount(CacheKind kind);
  static std::vector<std::string> cacheKeys(CacheKind kind);
};
