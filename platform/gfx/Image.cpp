/*
 * Loads, decodes, caches and draws bitmap pictures held as Cairo image surfaces. Bytes from memory
 * or files are capped, identified by their leading signature and handed to ImageCodecs; the
 * surface that comes back is owned by the Image, which destroys it. Named resource pictures are
 * searched under the resources folder by scale suffix and extension. While something holds them
 * they are shared through a cache of weak pointers, and names that fail are remembered so that a
 * broken one reaches the replaceable handler once. Derived images such as resizable and withScale
 * share the surface by taking another Cairo reference.
 */
#include "platform/gfx/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/base/AppFolders.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/ErrorOut.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodecs.h"
#include "platform/gfx/MissingPicture.h"

namespace gfx {
namespace {

// Reads a whole file of at most `maxBytes`. On failure answers false and says why in `why`,
// without the path: "missing", "not a regular file", "too large: ..." or "could not be read: ...".
// The read itself reports its errors rather than throwing them: a file on a failing disk is
// as common a broken picture as a truncated one.
bool readFile(const std::filesystem::path& path,
              size_t maxBytes,
              std::string& out,
              std::string& why) {
  using Kind = base::FileUtil::ReadError::Kind;
  base::FileUtil::ReadError error;
  std::optional<std::string> bytes = base::FileUtil::readFile(path, error, maxBytes);
  if (!bytes) {
    // The error's text names the path, which the caller adds itself.
    switch (error.kind) {
      case Kind::Missing:
        why = "missing";
        break;
      case Kind::NotRegularFile:
        why = "not a regular file";
        break;
      case Kind::TooLarge:
        // A TooLarge error with a zero size is taken to mean the file grew during the read;
        // otherwise the text gives both numbers, as in "too large: 20000000 bytes (limit
        // 16777216)".
        why = error.size == 0 ? "too large: it grew while being read"
                              : "too large: " + std::to_string(error.size) + " bytes (limit " +
                                    std::to_string(maxBytes) + ")";
        break;
      case Kind::Unreadable:
        why = error.cause.empty() ? "could not be read" : "could not be read: " + error.cause;
        break;
    }
    return false;
  }
  out = std::move(*bytes);
  return true;
}

// A view over the string's own storage, valid only while that string lives, as it does in each
// caller below.
std::span<const uint8_t> asBytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// Accepts a single path component only, so names such as "../x", "a/b" or "a\b" can never leave
// the resources folder.
bool plainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  if (name.find_first_of("/\\") != std::string_view::npos)
    return false;
  if (name.find('\0') != std::string_view::npos)
    return false;
  if (name.find("..") != std::string_view::npos)
    return false;
  return true;
}

}  // namespace

// Takes over the caller's surface reference. A zero, negative, NaN or infinite scale becomes 1, so
// size() never divides by a bad value.
Image::Image(Private, cairo_surface_t* surface, double scale, EdgeInsets capInsets, bool hasAlpha)
    : surface_(surface),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0),
      capInsets_(capInsets),
      hasAlpha_(hasAlpha) {}

Image::~Image() {
  cairo_surface_destroy(surface_);
}

// Compares the first bytes against fixed signatures; input shorter than a signature, or matching
// none, is Unknown.
ImageFormat Image::sniffFormat(std::span<const uint8_t> d) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (d.size() >= 8 && std::memcmp(d.data(), kPng, 8) == 0)
    return ImageFormat::PNG;
  if (d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff)
    return ImageFormat::JPEG;
  if (d.size() >= 6 &&
      (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0))
    return ImageFormat::GIF;
  return ImageFormat::Unknown;
}

double Image::scaleFromFileName(std::string_view stem) {
  if (stem.size() >= 3 && stem.substr(stem.size() - 3) == "@3x")
    return 3;
  if (stem.size() >= 3 && stem.substr(stem.size() - 3) == "@2x")
    return 2;
  return 1;
}

ImagePtr Image::decode(std::span<const uint8_t> data,
                       double scale,
                       std::string* error,
                       const ImageDecodeLimits& limits,
                       int maxPixelSide) {
  // Empty and oversized input is refused before sniffing, with the reason written to error.
  if (data.empty()) {
    base::setError(error, "no image data");
    return nullptr;
  }
  if (data.size() > limits.maxBytes) {
    base::setError(error, "image data too large: " + std::to_string(data.size()) + " bytes");
    return nullptr;
  }
  cairo_surface_t* s = nullptr;
  // PNG reports its own alpha, JPEG is always opaque, and GIF keeps the default of true.
  bool hasAlpha = true;
  switch (sniffFormat(data)) {
    case ImageFormat::PNG:
      s = ImageCodecs::decodePNG(data, limits, error, &hasAlpha, maxPixelSide);
      break;
    case ImageFormat::JPEG:
      s = ImageCodecs::decodeJPEG(data, limits, error, maxPixelSide);
      hasAlpha = false;
      break;
    case ImageFormat::GIF:
      s = ImageCodecs::decodeGIF(data, limits, error, maxPixelSide);
      break;
    case ImageFormat::Unknown:
      base::setError(error, "unknown image format");
      return nullptr;
  }
  if (!s)
    return nullptr;
  return std::make_shared<Image>(Private{}, s, scale, EdgeInsets{}, hasAlpha);
}

namespace {

// A file read and decoded, at the scale its name gives; `maxPixelSide` as for decode().
ImagePtr decodeFile(const std::filesystem::path& path,
                    std::string* error,
                    const ImageDecodeLimits& limits,
                    int maxPixelSide) {
  std::string bytes;
  std::string why;
  if (!readFile(path, limits.maxBytes, bytes, why)) {
    base::setError(error, path.string() + ": " + why);
    return nullptr;
  }
  const double scale = maxPixelSide > 0 ? 1.0 : Image::scaleFromFileName(path.stem().string());
  // The decode reason goes to why so it can be prefixed: read failures name the whole path, decode
  // failures only the file name.
  ImagePtr image = Image::decode(asBytes(bytes), scale, &why, limits, maxPixelSide);
  if (!image)
    base::setError(error, path.filename().string() + ": " + why);
  return image;
}

}  // namespace

ImagePtr Image::fromFile(const std::filesystem::path& path,
                         std::string* error,
                         const ImageDecodeLimits& limits) {
  return decodeFile(path, error, limits, 0);
}

ImagePtr Image::fromFileFitting(const std::filesystem::path& path,
                                int maxPixelSide,
                                std::string* error,
                                const ImageDecodeLimits& limits) {
  // A side below 1 becomes 1, so passing 0 here cannot fall through to the unfitted path that
  // decodeFile takes for 0.
  return decodeFile(path, error, limits, std::max(1, maxPixelSide));
}

std::filesystem::path Image::resourcesDirectory() {
  return base::AppFolders::resources();
}

namespace {

// Named pictures ship with the app and are at most screen-sized (the largest is 1334x750), so a
// file far beyond that is broken, not a picture: refusing it early keeps a bad resource from
// taking hundreds of megabytes on first draw.
const ImageDecodeLimits kNamedLimits{4096, 4096, 4096LL * 4096, 16u * 1024 * 1024};

// Looks for the files of a named picture, best scale first. When none decodes, answers null and
// fills `failure` with the first file that was there but would not do, else with the first file
// looked for, as missing.
ImagePtr findNamed(std::string_view name, double preferredScale, MissingPicture& failure) {
  std::string stem(name);
  std::vector<std::string> exts = {".png", ".jpg", ".jpeg", ".gif"};
  const std::filesystem::path given(stem);
  const std::string givenExt = given.extension().string();
  // A name ending in a known extension narrows the search to that extension and strips it, so
  // "logo.png" looks only for logo*.png files.
  for (const std::string& e : exts) {
    if (givenExt == e) {
      exts = {e};
      stem = given.stem().string();
      break;
    }
  }
  std::vector<std::string> suffixes;
  // A name that already carries a scale suffix is tried only as given; otherwise suffixes nearest
  // the preferred scale come first, so preferred 2 tries @2x, then @3x, then none.
  if (Image::scaleFromFileName(stem) != 1) {
    suffixes = {""};
  } else if (preferredScale >= 3) {
    suffixes = {"@3x", "@2x", ""};
  } else if (preferredScale >= 2) {
    suffixes = {"@2x", "@3x", ""};
  } else {
    suffixes = {"", "@2x", "@3x"};
  }
  const std::filesystem::path root = Image::resourcesDirectory();
  // The failure defaults to the first candidate under images, marked missing, until a file that
  // exists but fails replaces it.
  failure.path = root / "images" / (stem + suffixes.front() + exts.front());
  failure.reason = "missing";
  bool found = false;
  // images is searched before the resources root, and within a folder every extension of one
  // suffix is tried before the next suffix.
  for (const std::filesystem::path& dir : {root / "images", root}) {
    for (const std::string& suffix : suffixes) {
      for (const std::string& ext : exts) {
        const std::filesystem::path candidate = dir / (stem + suffix + ext);
        std::error_code ec;
        // A file whose existence cannot be checked is treated as absent.
        if (!std::filesystem::exists(candidate, ec))
          continue;
        std::string bytes;
        std::string why;
        ImagePtr image;
        if (readFile(candidate, kNamedLimits.maxBytes, bytes, why)) {
          image = Image::decode(asBytes(bytes), Image::scaleFromFileName(stem + suffix), &why,
                                kNamedLimits);
          if (!image)
            why = "could not be decoded (" + why + ")";
        }
        if (image)
          return image;
        if (!found) {
          found = true;
          failure.path = candidate;
          failure.reason = why;
        }
      }
    }
  }
  return nullptr;
}

// Guards the statics below: the named-picture cache, the names logged and the handler.
base::CheckedMutex& namedMutex() {
  static base::CheckedMutex m;
  return m;
}

// The named pictures that something still draws, by resources folder, name and scale: a
// picture is shared while it is held and let go with its last holder, so the pictures of a
// closed screen do not stay in memory for the rest of the run. Names that failed are kept (so
// that a broken one is neither read again on every draw nor reported again).
struct NamedCache {
  // Weak pointers, so the cache never keeps a picture alive on its own.
  std::map<std::string, std::weak_ptr<const Image>> alive;
  // Keys of look-ups that found nothing usable; cleared all at once when the set reaches 256
  // entries.
  std::set<std::string> failed;
  // Entries whose picture is gone are swept now and then rather than on every look-up.
  size_t sweepAt = 64;
};

// Only with namedMutex() held: the analysis then finds every caller without it.
NamedCache& namedCache() REQUIRES(namedMutex()) {
  static NamedCache cache GUARDED_BY(namedMutex());
  return cache;
}

// One line per broken picture and resources folder, however often the screens ask for it.
void defaultMissingNamed(const MissingPicture& picture) {
  // The once-only key joins the resources folder and the name, so the same name under another
  // resources folder is logged again.
  base::Log::writeOnce(
      "gfx\n" + Image::resourcesDirectory().string() + '\n' + std::string(picture.name),
      "gfx: picture \"" + std::string(picture.name) +
          "\" draws as nothing: " + picture.path.string() + ": " + picture.reason);
}

MissingPictureHandler& missingNamedHandler() REQUIRES(namedMutex()) {
  // Starts as the logging default; setMissingPictureHandler replaces it under namedMutex().
  static MissingPictureHandler handler GUARDED_BY(namedMutex()) = defaultMissingNamed;
  return handler;
}

}  // namespace

MissingPictureHandler setMissingPictureHandler(MissingPictureHandler handler) {
  std::lock_guard<base::CheckedMutex> lock(namedMutex());
  MissingPictureHandler previous = std::move(missingNamedHandler());
  // An empty handler restores the default rather than silencing reports, and the previous one is
  // returned so a caller can put it back.
  missingNamedHandler() = handler ? std::move(handler) : MissingPictureHandler(defaultMissingNamed);
  return previous;
}

ImagePtr Image::named(std::string_view name, double preferredScale) {
  if (!plainName(name))
    return nullptr;
  // The key carries the resources folder and the preferred scale, so one name asked at scales 2
  // and 3 gets two entries and a changed resources folder never reuses old ones.
  const std::string key = resourcesDirectory().string() + '\n' + std::string(name) + '\n' +
                          std::to_string(preferredScale);
  {
    std::lock_guard<base::CheckedMutex> lock(namedMutex());
    NamedCache& cache = namedCache();
    // A remembered failure answers null without searching again or calling the handler.
    if (cache.failed.count(key))
      return nullptr;
    if (auto it = cache.alive.find(key); it != cache.alive.end()) {
      if (ImagePtr image = it->second.lock())
        return image;
    }
  }
  // No lock is held while searching and decoding, so other look-ups do not wait on file reads; two
  // threads can therefore load the same picture, which the next block resolves.
  MissingPicture failure{name, {}, {}};
  ImagePtr image = findNamed(name, preferredScale, failure);
  if (image) {
    // Made here and not yet shared: this is its only holder.
    auto made = std::const_pointer_cast<Image>(image);
    made->namedAs_ = name;
    made->namedScale_ = preferredScale;
  }
  MissingPictureHandler handler;
  {
    std::lock_guard<base::CheckedMutex> lock(namedMutex());
    NamedCache& cache = namedCache();
    if (image) {
      // Two threads that decoded the same picture at once share the first one kept.
      auto& slot = cache.alive[key];
      if (ImagePtr kept = slot.lock())
        image = kept;
      else
        slot = image;
      // Expired entries are swept only when the map reaches sweepAt; the next threshold is twice
      // the live count, at least 64, so 100 live entries after a sweep put the next at 200.
      if (cache.alive.size() >= cache.sweepAt) {
        std::erase_if(cache.alive, [](const auto& entry) { return entry.second.expired(); });
        cache.sweepAt = std::max<size_t>(64, cache.alive.size() * 2);
      }
    } else {
      if (cache.failed.size() >= 256)
        cache.failed.clear();
      cache.failed.insert(key);
      // The handler is copied out under the lock and called after it is released, so it runs
      // without namedMutex() held.
      handler = missingNamedHandler();
    }
  }
  if (handler)
    handler(failure);
  return image;
}

void Image::purgeNamedCache() {
  std::lock_guard<base::CheckedMutex> lock(namedMutex());
  // Only the cache entries go; pictures already handed out stay alive with their holders.
  namedCache().alive.clear();
  namedCache().failed.clear();
}

ImagePtr Image::fromRGBA(int pixelWidth,
                         int pixelHeight,
                         std::span<const uint8_t> rgba,
                         double scale) {
  // Rejects non-positive sizes and buffers shorter than width*height*4 bytes; rows are read as
  // tightly packed, width*4 bytes apart.
  if (pixelWidth <= 0 || pixelHeight <= 0 ||
      rgba.size() < static_cast<size_t>(pixelWidth) * pixelHeight * 4)
    return nullptr;
  cairo_surface_t* s = ImageCodecs::surfaceFromRGBA(pixelWidth, pixelHeight, rgba.data(),
                                                    static_cast<size_t>(pixelWidth) * 4);
  if (!s)
    return nullptr;
  return std::make_shared<Image>(Private{}, s, scale, EdgeInsets{}, true);
}

ImagePtr Image::filled(Color color, Size size, double scale) {
  if (!(scale > 0) || !std::isfinite(scale))
    scale = 1;
  // The 1e-9 keeps float error from adding a pixel: a 10-point side at scale 3 stays 30 pixels
  // even if the product lands a hair above 30.
  const double pw = std::ceil(size.width * scale - 1e-9),
               ph = std::ceil(size.height * scale - 1e-9);
  // Sides below 1 or above 32767 are refused, and so is NaN, which fails every comparison.
  if (!(pw >= 1 && ph >= 1 && pw <= 32767 && ph <= 32767))
    return nullptr;
  const int w = static_cast<int>(pw), h = static_cast<int>(ph);
  cairo_surface_t* s = ImageCodecs::newSurface(w, h);
  if (!s)
    return nullptr;
  cairo_t* cr = cairo_create(s);
  // SOURCE replaces each pixel, alpha included, instead of blending the color over the blank
  // surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return std::make_shared<Image>(Private{}, s, scale, EdgeInsets{}, !color.isOpaque());
}

ImagePtr Image::fromSurface(cairo_surface_t* surface, double scale, bool hasAlpha) {
  // Only an ARGB32 image surface in good status is accepted, the layout that pixelAt and
  // rgbaPixels read as 32-bit words.
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return nullptr;
  cairo_surface_flush(surface);
  // Takes a reference of its own, so the caller keeps the one it had and must still release it.
  return std::make_shared<Image>(Private{}, cairo_surface_reference(surface), scale, EdgeInsets{},
                                 hasAlpha);
}

Size Image::size() const {
  // Points are pixels divided by scale: 200x100 pixels at scale 2 are 100x50 points.
  return {pixelWidth() / scale_, pixelHeight() / scale_};
}

int Image::pixelWidth() const {
  return cairo_image_surface_get_width(surface_);
}

int Image::pixelHeight() const {
  return cairo_image_surface_get_height(surface_);
}

bool Image::isResizable() const {
  // Any non-zero cap inset makes the image resizable.
  return !(capInsets_ == EdgeInsets{});
}

ImagePtr Image::resizable(const EdgeInsets& capInsets) const {
  EdgeInsets e = capInsets;
  const Size s = size();
  // Opposite insets are clamped to fit the image: on a 20-point-high image, top 15 and bottom 10
  // become 15 and 5.
  e.top = std::clamp(e.top, 0.0, s.height);
  e.bottom = std::clamp(e.bottom, 0.0, s.height - e.top);
  e.left = std::clamp(e.left, 0.0, s.width);
  e.right = std::clamp(e.right, 0.0, s.width - e.left);
  return std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale_, e,
                                 hasAlpha_);
}

ImagePtr Image::resampled(const Rect& r, int64_t maxPixels) const {
  // The origin of r must lie in [0,1) and its size must be positive; the result is ceil(maxX) by
  // ceil(maxY) pixels, so (0.5,0.5,10,10) makes an 11x11 image.
  if (!(r.x() >= 0 && r.x() < 1 && r.y() >= 0 && r.y() < 1 && r.width() > 0 && r.height() > 0))
    return nullptr;
  const double w = std::ceil(r.maxX()), h = std::ceil(r.maxY());
  // Refused when the pixel count exceeds maxPixels or either side passes 32767.
  if (w * h > double(maxPixels) || w > 32767 || h > 32767)
    return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  {
    Canvas canvas(surface, 1.0);
    canvas.drawImage(*this, r);
  }
  ImagePtr image = fromSurface(surface, 1.0);
  // fromSurface took its own reference, so dropping the creation reference leaves the new image as
  // the only owner.
  cairo_surface_destroy(surface);
  return image;
}

ImagePtr Image::withScale(double scale) const {
  if (scale <= 0)
    scale = 1;
  // Cap insets are in points, so they are rescaled to cover the same pixels: an inset of 10 at
  // scale 2 (20 pixels) becomes 20 at scale 1.
  const double factor = scale_ / scale;
  const EdgeInsets e{capInsets_.top * factor, capInsets_.left * factor, capInsets_.bottom * factor,
                     capInsets_.right * factor};
  return std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale, e, hasAlpha_);
}

Color Image::pixelAt(int x, int y) const {
  // Coordinates outside the pixel grid answer the clear color.
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
    return Color::clearColor();
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // Each row starts at y*stride, which can exceed width*4; the pixel is one premultiplied 32-bit
  // word, turned back into straight RGBA.
  const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
  uint8_t c[4];
  ImageCodecs::unpremultiply(p, c);
  return Color::rgba8(c[0], c[1], c[2], c[3]);
}

Color Image::colorAtPoint(Point p) const {
  // Points become pixels by multiplying by scale and flooring: (10.7,3.2) at scale 2 is pixel
  // (21,6).
  return pixelAt(static_cast<int>(std::floor(p.x * scale_)),
                 static_cast<int>(std::floor(p.y * scale_)));
}

std::vector<uint8_t> Image::rgbaPixels() const {
  const int w = pixelWidth(), h = pixelHeight();
  // The output is tightly packed RGBA, width*4 bytes per row, whatever the surface's stride.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      ImageCodecs::unpremultiply(row[x], out.data() + (static_cast<size_t>(y) * w + x) * 4);
  }
  return out;
}

std::vector<uint8_t> Image::encodePNG() const {
  return ImageCodecs::encodePNG(surface_);
}

std::vector<uint8_t> Image::encodeJPEG(double quality) const {
  // Quality 0..1 becomes a rounded percentage clamped to 1..100: 0.855 gives 86, and 0 gives 1.
  return ImageCodecs::encodeJPEG(surface_,
                                 std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100));
}

bool Image::writePNG(const std::filesystem::path& path) const {
  return ImageCodecs::writePNG(surface_, path);
}

void Image::drawInRect(Canvas& canvas, const Rect& rect) const {
  canvas.drawImage(*this, rect);
}

void Image::drawInRect(Canvas& canvas, const Rect& rect, BlendMode mode, double alpha) const {
  // Blend mode and alpha change only between save and restore; the alpha multiplies the canvas's
  // own, so 0.5 on a canvas already at 0.5 draws at 0.25.
  canvas.save();
  canvas.setBlendMode(mode);
  canvas.setAlpha(canvas.alpha() * alpha);
  canvas.drawImage(*this, rect);
  canvas.restore();
}

void Image::drawAtPoint(Canvas& canvas, Point p) const {
  canvas.drawImage(*this, p);
}

}  // namespace gfx
