/*
 * Draws small UI images: solid fills, circles with or without a border, a grey placeholder with a
 * centred icon, and corner masks that colour only the area outside rounded corners. Every drawing
 * except the solid fill is memoised in one of several per-kind caches, keyed by colour hex, radius
 * text and size text. Only the placeholder cache has a cost limit. Every cache is emptied on each
 * memory warning. The file also holds JPEG compression down to a byte limit and a
 * stretchable-image helper.
 */
#include "uikit/ZunoImageBuild.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <numbers>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace {

// A memory cache of images by key, optionally bounded by a total cost (oldest entries go
// first), emptied on each memory warning.
class ImageCache {
 public:
  explicit ImageCache(double costLimit = 0) : costLimit_(costLimit) {
    // The observer captures `this`. cache() never deletes an ImageCache, so the pointer stays
    // valid. clear() runs on the main queue.
    base::NotificationCenter::defaultCenter().addObserver(
        this, ui::kApplicationDidReceiveMemoryWarningNotification, nullptr,
        [this](const base::Notification&) { clear(); }, base::DispatchQueue::main());
  }
  gfx::ImagePtr get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.image;
  }
  void put(const std::string& key, gfx::ImagePtr image, double cost = 0) {
    std::lock_guard lock(mutex_);
    // Putting an existing key first takes back its cost and its place in the order, so the entry
    // becomes the newest.
    if (auto it = entries_.find(key); it != entries_.end()) {
      total_ -= it->second.cost;
      order_.remove(key);
      entries_.erase(it);
    }
    entries_[key] = {std::move(image), cost};
    order_.push_back(key);
    total_ += cost;
    // A limit of 0 means no bound. Eviction stops at one entry, so a single entry whose cost alone
    // exceeds the limit is still kept.
    while (costLimit_ > 0 && total_ > costLimit_ && order_.size() > 1) {
      const std::string oldest = order_.front();
      order_.pop_front();
      // entries_ and order_ hold the same keys, so operator[] here only finds an existing entry.
      total_ -= entries_[oldest].cost;
      entries_.erase(oldest);
    }
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    order_.clear();
    total_ = 0;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  std::vector<std::string> keys() {
    std::lock_guard lock(mutex_);
    return {order_.begin(), order_.end()};
  }

 private:
  struct Entry {
    gfx::ImagePtr image;
    double cost = 0;
  };
  base::CheckedMutex mutex_;
  std::map<std::string, Entry> entries_ GUARDED_BY(mutex_);
  std::list<std::string> order_ GUARDED_BY(mutex_);
  double total_ GUARDED_BY(mutex_) = 0;
  double costLimit_;  // set once at construction, read without the lock
};

// Each cache is made on first use and lives for the process.
ImageCache& cache(ZunoImageBuild::CacheKind kind) {
  static base::CheckedMutex mutex;
  static std::map<ZunoImageBuild::CacheKind, ImageCache*> caches GUARDED_BY(mutex);
  std::lock_guard lock(mutex);
  auto& slot = caches[kind];
  if (!slot) {
    // Only the placeholder cache is bounded. A map entry is filled on the first request for each
    // kind.
    slot = new ImageCache(
        kind == ZunoImageBuild::CacheKind::DefaultTV ? ZunoImageBuild::kDefaultTVCostLimit : 0);
  }
  return *slot;
}

double screenScale() {
  return ui::Screen::main().scale();
}

// printf's %f gives six decimals, so a radius of 5 becomes "5.000000" in keys.
std::string radiusText(double r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", r);
  return buf;
}

std::string shortest(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc())
    return "0";
  return std::string(buf, end);
}

// Fills, in the current fill colour, the pieces at each corner bounded by the corner itself and an
// arc of radius r, leaving the middle transparent. With bottom false, only the top two corners are
// drawn.
void drawCornerPieces(gfx::Canvas& canvas, double w, double h, double r, bool bottom) {
  constexpr double pi = std::numbers::pi;
  // Top left.
  canvas.save();
  canvas.beginPath();
  canvas.moveTo({r, 0});
  canvas.lineTo({0, 0});
  canvas.lineTo({0, r});
  canvas.addArc({r, r}, r, pi, 3 * pi / 2, true);
  canvas.closePath();
  canvas.fillPath();
  canvas.restore();
  // Top right.
  canvas.save();
  canvas.beginPath();
  canvas.moveTo({w - r, 0});
  canvas.lineTo({w, 0});
  canvas.lineTo({w, r});
  canvas.addArc({w - r, r}, r, 0, 3 * pi / 2, false);
  canvas.closePath();
  canvas.fillPath();
  canvas.restore();
  if (!bottom)
    return;
  // Bottom left.
  canvas.save();
  canvas.beginPath();
  canvas.moveTo({0, h - r});
  canvas.lineTo({0, h});
  canvas.lineTo({r, h});
  canvas.addArc({r, h - r}, r, pi / 2, pi, true);
  canvas.closePath();
  canvas.fillPath();
  canvas.restore();
  // Bottom right.
  canvas.save();
  canvas.beginPath();
  canvas.moveTo({w - r, h});
  canvas.lineTo({w, h});
  canvas.lineTo({w, h - r});
  canvas.addArc({w - r, h - r}, r, 0, pi / 2, true);
  canvas.closePath();
  canvas.fillPath();
  canvas.restore();
}

// The radius clamped by the size given, then the zero defaults of the size.
struct CornerSpec {
  double r, w, h;
};

// The full form keeps r at most half the shorter side, while the top-only form lets r reach the
// full height. For 100×30 with radius 20, full gives 15 and top-only gives 20. r is clamped
// against the given size, so a zero size gives r = 0 even though the drawing uses the 10×10
// default.
CornerSpec cornerSpec(gfx::Size size, double radius, bool topOnly) {
  double r = topOnly ? std::min(radius, std::min(size.width / 2, size.height))
                     : std::min(radius, std::min(size.width, size.height) / 2);
  r = std::max(0.0, r);
  const double w = size.width == 0 ? 10 : size.width;
  const double h = size.height == 0 ? (topOnly ? 5 : 10) : size.height;
  return {r, w, h};
}

// The cached image under `key`, or a new drawing of `size` put there.
gfx::ImagePtr cachedDrawing(ZunoImageBuild::CacheKind kind,
                            const std::string& key,
                            gfx::Size size,
                            const std::function<void(gfx::Canvas&)>& draw,
                            double cost = 0) {
  ImageCache& c = cache(kind);
  if (auto hit = c.get(key))
    return hit;
  // Images are drawn at the screen scale. A null drawing is returned but not cached, so the next
  // call tries again.
  auto image = gfx::ImageContext::draw(size, screenScale(), draw);
  if (image)
    c.put(key, image, cost);
  return image;
}

}  // namespace

// For example, a 160×90 size gives "{160, 90}".
std::string ZunoImageBuild::sizeText(gfx::Size size) {
  return "{" + shortest(size.width) + ", " + shortest(size.height) + "}";
}

std::string ZunoImageBuild::hexStringFromColor(gfx::Color color) {
  // Our colours always carry red, green and blue, a grey included (its white level in each).
  auto channel = [](double c) {
    // Each channel is rounded after scaling by 255. Red 1, green 0.5, blue 0 gives 255, 128 and 0,
    // so the text is "#FF8000".
    return static_cast<long>(std::lroundf(static_cast<float>(c * 255.0)));
  };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02lX%02lX%02lX", channel(color.red()), channel(color.green()),
                channel(color.blue()));
  return buf;
}

gfx::ImagePtr ZunoImageBuild::imageWithColor(gfx::Color color) {
  return imageWithColor(color, gfx::Size{1, 1});
}

gfx::ImagePtr ZunoImageBuild::imageWithColor(gfx::Color color, gfx::Size size) {
  // An empty size answers null instead of an image.
  if (size.isEmpty())
    return nullptr;
  return gfx::ImageContext::draw(size, screenScale(), [&](gfx::Canvas& canvas) {
    canvas.setFillColor(color);
    canvas.fillRect({0, 0, size.width, size.height});
  });
}

gfx::ImagePtr ZunoImageBuild::imageWithColor(gfx::Color color, double concernRadius) {
  // The negated test also refuses a NaN radius.
  if (!(concernRadius > 0))
    return nullptr;
  const std::string key = hexStringFromColor(color) + "-" + radiusText(concernRadius);
  const double d = 2 * concernRadius;
  return cachedDrawing(CacheKind::Circle, key, {d, d}, [&](gfx::Canvas& canvas) {
    canvas.setFillColor(color);
    canvas.fillEllipse({0, 0, d, d});
  });
}

gfx::ImagePtr ZunoImageBuild::imageWithColor(gfx::Color color,
                                             gfx::Color borderColor,
                                             double concernRadius) {
  if (!(concernRadius > 0))
    return nullptr;
  // The border colour tells entries apart too, so a second border colour is not handed the
  // picture drawn for the first.
  const std::string key = hexStringFromColor(color) + "-" + radiusText(concernRadius) + "-" +
                          hexStringFromColor(borderColor);
  const double d = 2 * concernRadius;
  return cachedDrawing(CacheKind::CircleBorder, key, {d, d}, [&](gfx::Canvas& canvas) {
    canvas.setFillColor(color);
    canvas.setStrokeColor(borderColor);
    canvas.setLineWidth(1);
    canvas.fillEllipse({0, 0, d, d});
    // The stroke rectangle is inset by half the 1-point line width, so the whole border line falls
    // inside the image.
    canvas.strokeEllipse({0.5, 0.5, d - 1, d - 1});
  });
}

gfx::ImagePtr ZunoImageBuild::defaultTVImageWithSize(gfx::Size size) {
  // A zero side takes the 160×90 default. A negative or NaN side answers null.
  double w = size.width == 0 ? 160 : size.width;
  double h = size.height == 0 ? 90 : size.height;
  if (!(w > 0) || !(h > 0))
    return nullptr;
  const double m = std::min(w, h);
  // Below a shorter side of 40 the 34×31 icon shrinks in proportion. A shorter side of 20 gives k
  // = 2 and an icon of 17×15.5.
  const double k = m >= 40 ? 1 : 40 / m;
  const double scale = screenScale();
  gfx::ImagePtr icon = gfx::Image::named("default_img", scale);
  // Every entry costs the icon's pixel count, so the limit caps the number of entries.
  const double cost = std::trunc(34 * 31 * scale * scale);
  return cachedDrawing(
      CacheKind::DefaultTV, sizeText({w, h}), {w, h},
      [&](gfx::Canvas& canvas) {
        canvas.setFillColor(gfx::Color::fromWhite(246 / 255.0, 1));
        canvas.fillRect({0, 0, w, h});
        if (icon) {
          const double iw = 34 / k, ih = 31 / k;
          icon->drawInRect(canvas, {(w - iw) / 2, (h - ih) / 2, iw, ih});
        }
      },
      cost);
}

gfx::ImagePtr ZunoImageBuild::concernImageWithColor(gfx::Color color,
                                                    gfx::Size size,
                                                    double concernRadius) {
  if (!(concernRadius > 0))
    return nullptr;
  const CornerSpec spec = cornerSpec(size, concernRadius, false);
  const double r = spec.r, w = spec.w, h = spec.h;
  // The key uses the clamped radius and the defaulted size, so requests that clamp to the same
  // drawing share one entry.
  const std::string key =
      sizeText({w, h}) + "concern" + hexStringFromColor(color) + "-" + radiusText(r);
  return cachedDrawing(CacheKind::Corner, key, {w, h}, [&](gfx::Canvas& canvas) {
    canvas.setFillColor(color);
    drawCornerPieces(canvas, w, h, r, true);
  });
}

gfx::ImagePtr ZunoImageBuild::concernImageWithColor(gfx::Color color,
                                                    gfx::Color borderColor,
                                                    gfx::Size size,
                                                    double concernRadius) {
  if (!(concernRadius > 0))
    return nullptr;
  const CornerSpec spec = cornerSpec(size, concernRadius, false);
  const double r = spec.r, w = spec.w, h = spec.h;
  const std::string key = sizeText({w, h}) + "concernWithBorder" + hexStringFromColor(color) + "-" +
                          radiusText(r) + "-" + hexStringFromColor(borderColor);
  return cachedDrawing(CacheKind::CornerBorder, key, {w, h}, [&](gfx::Canvas& canvas) {
    constexpr double pi = std::numbers::pi;
    // The 1-point border traces the whole rounded rectangle first. The corner pieces are then
    // filled over it, outside the arcs.
    canvas.save();
    canvas.setStrokeColor(borderColor);
    canvas.setLineWidth(1);
    canvas.beginPath();
    canvas.moveTo({0, r});
    canvas.addArc({r, r}, r, pi, 3 * pi / 2, true);
    canvas.lineTo({w - r, 0});
    canvas.addArc({w - r, r}, r, 3 * pi / 2, 2 * pi, true);
    canvas.lineTo({w, h - r});
    canvas.addArc({w - r, h - r}, r, 0, pi / 2, true);
    canvas.lineTo({r, h});
    canvas.addArc({r, h - r}, r, pi / 2, pi, true);
    canvas.closePath();
    canvas.strokePath();
    canvas.restore();
    canvas.setFillColor(color);
    drawCornerPieces(canvas, w, h, r, true);
  });
}

gfx::ImagePtr ZunoImageBuild::concernImageWithColorTop(gfx::Color color,
                                                       gfx::Size size,
                                                       double topConcernRadius) {
  if (!(topConcernRadius > 0))
    return nullptr;
  const CornerSpec spec = cornerSpec(size, topConcernRadius, true);
  const double r = spec.r, w = spec.w, h = spec.h;
  const std::string key =
      sizeText({w, h}) + "topConcern" + hexStringFromColor(color) + "-" + radiusText(r);
  return cachedDrawing(CacheKind::TopCorner, key, {w, h}, [&](gfx::Canvas& canvas) {
    canvas.setFillColor(color);
    drawCornerPieces(canvas, w, h, r, false);
  });
}

std::vector<uint8_t> ZunoImageBuild::compressPhoto(const gfx::Image& image, int64_t maxLength) {
  const uint64_t limit = static_cast<uint64_t>(maxLength);
  int step = 10;
  std::vector<uint8_t> data = image.encodeJPEG(1.0);
  // Quality drops by 0.1 per try, from 1.0 down to 0.1, and stops at the first encoding within the
  // limit. At most ten encodings are made, and the result can still exceed the limit. A negative
  // maxLength becomes a huge unsigned limit, so the first encoding is kept.
  while (data.size() > limit && step > 1) {
    --step;
    data = image.encodeJPEG(step / 10.0);
  }
  // An empty result is encoded once more at full quality.
  if (data.empty())
    data = image.encodeJPEG(1.0);
  return data;
}

gfx::ImagePtr ZunoImageBuild::resizableImageWithLeft(const gfx::ImagePtr& image,
                                                     double left,
                                                     double top) {
  if (!image)
    return nullptr;
  const gfx::Size s = image->size();
  // The insets leave a 1-point stretch area at (left, top). For a 20×30 image with left 8 and top
  // 10, the insets are top 10, left 8, bottom 19 and right 11.
  return image->resizable(gfx::EdgeInsets{top, left, std::max(0.0, s.height - top - 1),
                                          std::max(0.0, s.width - left - 1)});
}

size_t ZunoImageBuild::cacheCount(CacheKind kind) {
  // Asking about a kind creates its empty cache if none exists yet.
  return cache(kind).count();
}

std::vector<std::string> ZunoImageBuild::cacheKeys(CacheKind kind) {
  return cache(kind).keys();
}
