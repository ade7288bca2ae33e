/*
 * Wraps a Cairo context so that callers draw in points, with a stack of drawing state (fill and
 * stroke colors, alpha, blend mode, shadow, line join) kept in step with cairo_save and
 * cairo_restore. Every drawing call except clearRect goes through paintOp. paintOp records the
 * area drawn for a kept layer, draws a blurred shadow through an A8 mask when one is set, and
 * clips unbounded operators to the shape. It then runs the drawing callback with the state's
 * operator and alpha. Transparency layers draw either into a reusable, thread-local paged surface
 * from LayerSurfaces or into a Cairo group. endTransparencyLayer composites the result back
 * through paintOp, applying the layer's saved alpha, blend and shadow. Helpers that build their
 * own path hold a SavedPath, so the caller's current path survives the call.
 */
#include "platform/gfx/Canvas.h"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/DeviceSpace.h"

namespace gfx {

// Drawing state for one save level, kept beside Cairo's own. save() pushes a copy of the top entry
// and restore() pops it, so a change made after a save is undone by the matching restore.
struct Canvas::State {
  gfx::Color fill = gfx::Color::blackColor();
  gfx::Color stroke = gfx::Color::blackColor();
  // Multiplied into the alpha of every source drawn. setAlpha keeps it in [0, 1].
  double alpha = 1;
  // Turned into a Cairo operator by toCairo only when something is painted, not when it is set.
  BlendMode blend = BlendMode::Normal;
  // paintOp draws a shadow only when this color is not clear and the blend mode is not Clear.
  Shadow shadow;
  // Mirrors the join set on the Cairo context, so lineJoin() can return the enum without mapping
  // back from Cairo.
  LineJoin join = LineJoin::Miter;
};

namespace {

// Each blend mode maps to one Cairo operator: Copy becomes SOURCE and PlusLighter becomes ADD.
cairo_operator_t toCairo(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal:
      return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
      return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
      return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
      return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
      return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
      return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
      return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
      return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
      return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
      return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
      return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
      return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
      return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
      return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
      return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear:
      return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
      return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn:
      return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
      return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
      return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
      return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
      return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
      return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop:
      return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::Xor:
      return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter:
      return CAIRO_OPERATOR_ADD;
  }
  // Reached only by a value outside the enum, which then draws as Normal.
  return CAIRO_OPERATOR_OVER;
}

// Cairo lets these operators clear the destination outside the drawn shape; drawing on the
// phone only ever touches what the shape covers, so they are clipped to the shape first.
bool isUnbounded(cairo_operator_t op) {
  return op == CAIRO_OPERATOR_IN || op == CAIRO_OPERATOR_OUT || op == CAIRO_OPERATOR_DEST_IN ||
         op == CAIRO_OPERATOR_DEST_ATOP;
}

// The state's alpha scales the color's own alpha. A color at 0.5 drawn with state alpha 0.4 gives
// a source alpha of 0.2.
void setSource(cairo_t* cr, gfx::Color c, double alpha) {
  cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha() * alpha);
}

// Appends to the context's current path without clearing it, in the context's current transform.
// Callers that want only this path clear the path first or hold a SavedPath.
void replayPath(cairo_t* cr, const Path& path) {
  for (const Path::Element& e : path.elements()) {
    switch (e.op) {
      case Path::Op::Move:
        cairo_move_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Path::Op::Line:
        cairo_line_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Path::Op::Curve:
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        break;
      case Path::Op::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

// Line settings and fill rule, so that a scratch context strokes like the canvas.
void copySettings(cairo_t* from, cairo_t* to) {
  cairo_set_line_width(to, cairo_get_line_width(from));
  cairo_set_line_cap(to, cairo_get_line_cap(from));
  cairo_set_line_join(to, cairo_get_line_join(from));
  cairo_set_miter_limit(to, cairo_get_miter_limit(from));
  cairo_set_fill_rule(to, cairo_get_fill_rule(from));
  cairo_set_antialias(to, cairo_get_antialias(from));
  // Dashes are copied only when the source has some. A fresh scratch context has none, so it stays
  // solid.
  const int n = cairo_get_dash_count(from);
  if (n > 0) {
    std::vector<double> dashes(n);
    double offset = 0;
    cairo_get_dash(from, dashes.data(), &offset);
    cairo_set_dash(to, dashes.data(), n, offset);
  }
}

// Three box blurs approximate a Gaussian of the given sigma (pixels), on an A8 surface.
void blurAlpha(cairo_surface_t* surface, double sigma) {
  // A sigma under a quarter pixel leaves the surface unchanged.
  if (sigma < 0.25)
    return;
  // The surface is flushed before its pixels are read directly and marked dirty at the end, as
  // Cairo requires for direct access.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Radius of each box so that three passes come close to the sigma. For sigma 4: sqrt(65) is
  // about 8.06, and (8.06 - 1) / 2 = 3.53 rounds to 4, giving a window of 9. Small sigmas still
  // get a radius of at least 1.
  const int r =
      std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  const int window = 2 * r + 1;
  // Division by the window as a multiply and a shift.
  const uint32_t reciprocal = ((1u << 24) + window - 1) / window;
  auto average = [&](uint32_t sum) {
    // Adding half the window first rounds to the nearest value instead of truncating. The product
    // is taken in 64 bits so it cannot overflow.
    return static_cast<unsigned char>(((sum + window / 2) * uint64_t(reciprocal)) >> 24);
  };
  // One row's original values. The running sum must read unblurred inputs while that same row is
  // being overwritten.
  std::vector<uint32_t> line(w);
  std::vector<uint32_t> sums(w);
  // A copy of the whole surface after the row pass, read by the column pass for the same reason.
  std::vector<unsigned char> column(static_cast<size_t>(stride) * h);
  for (int iteration = 0; iteration < 3; ++iteration) {
    // Along each row: a running sum over the window.
    for (int y = 0; y < h; ++y) {
      unsigned char* row = data + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w; ++x)
        line[x] = row[x];
      uint32_t sum = 0;
      // The window at x = 0 covers pixels 0..r. Pixels beyond either edge count as zero, while the
      // divisor stays the full window, so the blur fades toward transparent at the surface edges.
      for (int x = 0; x <= r && x < w; ++x)
        sum += line[x];
      for (int x = 0; x < w; ++x) {
        row[x] = average(sum);
        // Slides the window one pixel to the right: the pixel entering on the right is added and
        // the one leaving on the left is dropped.
        if (x + r + 1 < w)
          sum += line[x + r + 1];
        if (x - r >= 0)
          sum -= line[x - r];
      }
    }
    // Down the columns: running sums of whole rows, so the memory is read in order.
    std::copy(data, data + static_cast<size_t>(stride) * h, column.begin());
    // Column sums are kept for a whole row at once, and the window at row 0 covers rows 0..r, as
    // in the row pass.
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = 0; y <= r && y < h; ++y) {
      const unsigned char* src = column.data() + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w; ++x)
        sums[x] += src[x];
    }
    for (int y = 0; y < h; ++y) {
      unsigned char* dst = data + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w; ++x)
        dst[x] = average(sums[x]);
      // Same slide as in the row pass, applied to whole rows of sums.
      if (y + r + 1 < h) {
        const unsigned char* add = column.data() + static_cast<size_t>(y + r + 1) * stride;
        for (int x = 0; x < w; ++x)
          sums[x] += add[x];
      }
      if (y - r >= 0) {
        const unsigned char* drop = column.data() + static_cast<size_t>(y - r) * stride;
        for (int x = 0; x < w; ++x)
          sums[x] -= drop[x];
      }
    }
  }
  cairo_surface_mark_dirty(surface);
}

// Enlarges an A8 surface `k` times with bilinear sampling (into a new surface of w x h).
cairo_surface_t* upsample(cairo_surface_t* small, int k, int w, int h) {
  // On failure the surface is still returned, in its error state, for the caller to check and
  // destroy.
  cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(big) != CAIRO_STATUS_SUCCESS)
    return big;
  cairo_surface_flush(small);
  cairo_surface_flush(big);
  const int sw = cairo_image_surface_get_width(small), sh = cairo_image_surface_get_height(small);
  const int ss = cairo_image_surface_get_stride(small), bs = cairo_image_surface_get_stride(big);
  const unsigned char* src = cairo_image_surface_get_data(small);
  unsigned char* dst = cairo_image_surface_get_data(big);
  // Source column pairs and weights (0-256) per output column.
  std::vector<int> x0(w), x1(w), wx(w);
  for (int x = 0; x < w; ++x) {
    // Pixel centers are mapped back into the small surface and clamped to its edges. With k = 2,
    // output column 3 maps to 1.25, which reads columns 1 and 2 with a weight of round(0.25 * 256)
    // = 64.
    const double fx = std::clamp((x + 0.5) / k - 0.5, 0.0, sw - 1.0);
    x0[x] = static_cast<int>(fx);
    // Held at the last column, so a position clamped to the edge never reads past the row.
    x1[x] = std::min(x0[x] + 1, sw - 1);
    wx[x] = static_cast<int>(std::lround((fx - x0[x]) * 256));
  }
  // Each source row widened once (8 fraction bits), then output rows blend two of them.
  std::vector<uint32_t> wide(static_cast<size_t>(sh) * w);
  for (int y = 0; y < sh; ++y) {
    const unsigned char* r = src + static_cast<size_t>(y) * ss;
    uint32_t* o = wide.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x)
      o[x] = static_cast<uint32_t>(r[x0[x]] * (256 - wx[x]) + r[x1[x]] * wx[x]);
  }
  for (int y = 0; y < h; ++y) {
    const double fy = std::clamp((y + 0.5) / k - 0.5, 0.0, sh - 1.0);
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, sh - 1);
    const auto wy = static_cast<uint32_t>(std::lround((fy - y0) * 256));
    const uint32_t* a = wide.data() + static_cast<size_t>(y0) * w;
    const uint32_t* b = wide.data() + static_cast<size_t>(y1) * w;
    unsigned char* out = dst + static_cast<size_t>(y) * bs;
    for (int x = 0; x < w; ++x)
      out[x] = static_cast<unsigned char>((a[x] * (256 - wy) + b[x] * wy + 32768) >> 16);
  }
  cairo_surface_mark_dirty(big);
  return big;
}

// The current path with the context's current transform, kept while other paths are drawn.
struct SavedPath {
  // The constructor clears the path, so drawing done while this object lives starts from an empty
  // path. The destructor throws away whatever path that drawing left and appends the copy again. A
  // failed copy leaves the path empty. Callers create this before any cairo_save, so the
  // destructor runs after the matching restore, under the transform the path was copied in.
  explicit SavedPath(cairo_t* c) : cr(c), path(cairo_copy_path(c)) { cairo_new_path(c); }
  ~SavedPath() {
    cairo_new_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS)
      cairo_append_path(cr, path);
    cairo_path_destroy(path);
  }
  SavedPath(const SavedPath&) = delete;
  SavedPath& operator=(const SavedPath&) = delete;
  cairo_t* cr;
  cairo_path_t* path;
};

// A clear ARGB surface whose pixels are pages of their own, given back to the system with the
// surface. A layer is the size of its clip, often the whole screen, while what draws in it may
// cover a strip: untouched pages of such a surface take no memory, where the allocator's would
// be cleared (and so all taken) at once. Null when no memory can be had.
cairo_surface_t* newPagedSurface(int width, int height) {
  // Cairo returns a negative stride for a width it cannot handle.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride <= 0 || height <= 0)
    return nullptr;
  // Computed in size_t so that a large stride times a large height does not overflow int.
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  // An anonymous private mapping reads as zeros until a page is written, and all-zero ARGB pixels
  // are fully clear.
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pixels == MAP_FAILED)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
  // Only the address of this static serves as the key; its contents are never read.
  static const cairo_user_data_key_t kPagesKey{};
  struct Pages {
    void* start;
    size_t bytes;
  };
  // Once attached, the record is freed by the destroy callback, which unmaps the pixels when Cairo
  // drops the surface's last reference.
  auto* pages = new Pages{pixels, bytes};
  // If either step fails, nothing has taken ownership yet, so the surface, the mapping and the
  // record are each released here.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kPagesKey, pages, [](void* p) {
        auto* owned = static_cast<Pages*>(p);
        munmap(owned->start, owned->bytes);
        delete owned;
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    munmap(pixels, bytes);
    delete pages;
    return nullptr;
  }
  return surface;
}

// Surfaces for transparency layers, kept by the drawing thread from one layer to the next. A
// view at partial opacity draws through a layer the size of its clip every frame; a new surface
// each time costs an allocation of that size and clearing all of it. A kept surface remembers
// the box its last layer drew in, and only that box is cleared for the next one.
class LayerSurfaces {
 public:
  // Layers hold a pointer to their slot, so slots live in unique_ptrs and keep their addresses
  // when the vector grows.
  struct Slot {
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels drawn by the last layer
    // True from take until giveBack. A slot in use is never picked, cleared or replaced.
    bool inUse = false;
    // The value of uses_ at the slot's last take. Among idle slots, the smallest value is replaced
    // first.
    uint64_t lastUse = 0;
  };

  // The owner is thread_local, so this runs when the drawing thread exits.
  ~LayerSurfaces() {
    for (auto& slot : slots_)
      cairo_surface_destroy(slot->surface);
  }

  // A clear surface of at least `width` x `height` (its top left corner is the layer's), or
  // null when none can be made. A layer's box follows what changed on the screen and so
  // changes size from one frame to the next: any kept surface large enough serves, the
  // smallest first, and a new one is made as large as the idle ones it outgrows, so that the
  // sizes settle on one surface instead of a new one each frame.
  Slot* take(int width, int height) {
    // Example: the idle slots are 800x600 and 400x1000, and 500x700 is asked for. Neither is large
    // enough. The first grows the request to 800x700, the second to 800x1000, and the new 800x1000
    // surface can then serve requests of either shape.
    Slot* pick = nullptr;
    int grownWidth = width, grownHeight = height;
    for (auto& slot : slots_) {
      if (slot->inUse || !slot->surface)
        continue;
      if (slot->width >= width && slot->height >= height) {
        // Areas are compared in 64 bits to avoid overflow.
        if (!pick || int64_t(slot->width) * slot->height < int64_t(pick->width) * pick->height)
          pick = slot.get();
      } else {
        grownWidth = std::max(grownWidth, slot->width);
        grownHeight = std::max(grownHeight, slot->height);
      }
    }
    if (pick) {
      // A reused surface is clear everywhere except the box its last layer drew in, so only that
      // box needs clearing.
      clearDrawn(*pick);
    } else {
      // Growth that would pass the size cap is dropped, and the surface is made at exactly the
      // requested size.
      if (int64_t(grownWidth) * grownHeight > kLargestKept) {
        grownWidth = width;
        grownHeight = height;
      }
      width = grownWidth;
      height = grownHeight;
      cairo_surface_t* surface = newPagedSurface(width, height);
      if (!surface)
        return nullptr;
      ++made_;
      // Either a new empty slot or the idle slot used longest ago. Its old surface, if any, is
      // destroyed next.
      pick = replaceableSlot();
      cairo_surface_destroy(pick->surface);
      *pick = Slot{surface, width, height};
    }
    pick->inUse = true;
    pick->lastUse = ++uses_;
    return pick;
  }

  void giveBack(Slot* slot, int x0, int y0, int x1, int y1) {
    // Surfaces over the cap serve a single layer. The surface is freed and the slot is reset to
    // empty, and take skips slots that have no surface.
    if (static_cast<int64_t>(slot->width) * slot->height > kLargestKept) {
      cairo_surface_destroy(slot->surface);
      *slot = Slot{};
      return;
    }
    // The box is clamped to the surface so that clearDrawn never writes outside it. An inverted
    // box collapses to zero size. For example, x0 = -3 becomes 0, and x1 = 5000 on a 1024-wide
    // surface becomes 1024.
    slot->x0 = std::clamp(x0, 0, slot->width);
    slot->y0 = std::clamp(y0, 0, slot->height);
    slot->x1 = std::clamp(x1, slot->x0, slot->width);
    slot->y1 = std::clamp(y1, slot->y0, slot->height);
    slot->inUse = false;
  }

  uint64_t made() const { return made_; }

 private:
  // Surfaces kept while idle: enough for a layer inside a layer inside a layer.
  static constexpr size_t kKept = 3;
  // Pixels of the largest surface kept: a phone screen's at 3x, not a large picture's.
  static constexpr int64_t kLargestKept = 1242 * 2688;

  static void clearDrawn(Slot& slot) {
    // An empty box means nothing was drawn there, or the surface is new.
    if (slot.x1 <= slot.x0 || slot.y1 <= slot.y0)
      return;
    cairo_surface_flush(slot.surface);
    unsigned char* data = cairo_image_surface_get_data(slot.surface);
    const int stride = cairo_image_surface_get_stride(slot.surface);
    // Four bytes for each ARGB32 pixel, cleared one row at a time within the box.
    for (int y = slot.y0; y < slot.y1; ++y)
      std::memset(data + static_cast<size_t>(y) * stride + static_cast<size_t>(slot.x0) * 4, 0,
                  static_cast<size_t>(slot.x1 - slot.x0) * 4);
    cairo_surface_mark_dirty(slot.surface);
    // Resetting the box means a second clear does nothing.
    slot.x0 = slot.y0 = slot.x1 = slot.y1 = 0;
  }

  // An idle slot to put a new surface in: a new slot while fewer are kept, else the idle one
  // used longest ago (layers open on top of each other all hold theirs).
  Slot* replaceableSlot() {
    Slot* oldest = nullptr;
    size_t idle = 0;
    for (auto& slot : slots_) {
      if (slot->inUse)
        continue;
      ++idle;
      if (!oldest || slot->lastUse < oldest->lastUse)
        oldest = slot.get();
    }
    // While fewer than kKept slots are idle, a new slot is added. With three nested layers open
    // and none idle, a fourth slot is made, so the vector can grow past kKept.
    if (oldest && idle >= kKept)
      return oldest;
    slots_.push_back(std::make_unique<Slot>());
    return slots_.back().get();
  }

  std::vector<std::unique_ptr<Slot>> slots_;
  uint64_t uses_ = 0;
  uint64_t made_ = 0;
};

LayerSurfaces& layerSurfaces() {
  // One pool per thread, so it needs no locking. A slot has to be given back on the thread that
  // took it.
  thread_local LayerSurfaces surfaces;
  return surfaces;
}

}  // namespace

// cr_ is the context drawn on, and a kept layer swaps it for the layer's own context. base_ stays
// the context made here, for size(), targetSurface(), flush() and destruction.
Canvas::Canvas(cairo_surface_t* surface, double scale)
    : cr_(cairo_create(surface)),
      base_(cr_),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {
  // User units are points. At scale 2, a 10-point line covers 20 device pixels.
  cairo_scale(cr_, scale_, scale_);
  // Set after the scale, so the default width is one point rather than one pixel.
  cairo_set_line_width(cr_, 1.0);
  // The base state is never popped, because restore() stops at a single entry.
  states_.push_back(std::make_unique<State>());
}

Canvas::Canvas(cairo_t* cr, double scale)
    : cr_(cairo_reference(cr)), base_(cr_), scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {
  cairo_scale(cr_, scale_, scale_);
  cairo_set_line_width(cr_, 1.0);
  states_.push_back(std::make_unique<State>());
}

Canvas::~Canvas() {
  // Layers are ended first, since ending a layer pops its own save and swaps cr_ back to the
  // parent context. The saves still open are undone after that.
  while (!layers_.empty())
    endTransparencyLayer();
  while (states_.size() > 1)
    restore();
  // Only base_ is destroyed here. Each kept layer's context is destroyed when its layer ends.
  cairo_destroy(base_);
}

Canvas::State& Canvas::state() {
  return *states_.back();
}

const Canvas::State& Canvas::state() const {
  return *states_.back();
}

Size Canvas::size() const {
  cairo_surface_t* s = cairo_get_target(base_);
  // Targets that are not image surfaces report an empty size.
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
    return {};
  // In points: 750 pixels at scale 2 give 375.
  return {cairo_image_surface_get_width(s) / scale_, cairo_image_surface_get_height(s) / scale_};
}

cairo_surface_t* Canvas::targetSurface() const {
  return cairo_get_target(base_);
}

void Canvas::save() {
  cairo_save(cr_);
  states_.push_back(std::make_unique<State>(state()));
}

void Canvas::restore() {
  if (states_.size() <= 1)
    return;
  // At or below the innermost layer's depth, this save is the one that opened the layer. Restoring
  // it here would leave the layer's context unbalanced, so it is left for endTransparencyLayer.
  if (!layers_.empty() && saveDepth() <= layers_.back().depth) {
    // The save that opened a transparency layer is undone by ending the layer.
    return;
  }
  cairo_restore(cr_);
  states_.pop_back();
}

int Canvas::saveDepth() const {
  // The base state counts as depth 0.
  return static_cast<int>(states_.size()) - 1;
}

// A non-finite or singular transform would put the Cairo context into a permanent error state
// in which nothing draws any more; such calls (a layout that divided by zero) are ignored.
void Canvas::translate(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy))
    return;
  cairo_translate(cr_, dx, dy);
}

void Canvas::scaleBy(double sx, double sy) {
  if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
    return;
  cairo_scale(cr_, sx, sy);
}

void Canvas::rotate(double radians) {
  if (!std::isfinite(radians))
    return;
  cairo_rotate(cr_, radians);
}

void Canvas::concat(const AffineTransform& t) {
  // A transform that isInvertible rejects is ignored, for the same reason as the checks above.
  if (!t.isInvertible())
    return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

AffineTransform Canvas::transform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // The canvas scale is divided out, so a fresh canvas reads as identity. At scale 2, after
  // translate(10, 0), Cairo's x0 is 20 and tx comes back as 10.
  return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

void Canvas::setTransform(const AffineTransform& t) {
  if (!t.isInvertible())
    return;
  cairo_matrix_t m;
  // Multiplies the scale back in, so setTransform(transform()) leaves the context unchanged.
  cairo_matrix_init(&m, t.a * scale_, t.b * scale_, t.c * scale_, t.d * scale_, t.tx * scale_,
                    t.ty * scale_);
  cairo_set_matrix(cr_, &m);
}

void Canvas::setFillColor(gfx::Color c) {
  state().fill = c;
}

void Canvas::setStrokeColor(gfx::Color c) {
  state().stroke = c;
}

gfx::Color Canvas::fillColor() const {
  return state().fill;
}

gfx::Color Canvas::strokeColor() const {
  return state().stroke;
}

void Canvas::setLineWidth(double width) {
  // A negative width becomes 0.
  cairo_set_line_width(cr_, std::max(0.0, width));
}

double Canvas::lineWidth() const {
  return cairo_get_line_width(cr_);
}

void Canvas::setLineCap(LineCap cap) {
  cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
}

void Canvas::setLineJoin(LineJoin join) {
  state().join = join;
  cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_MITER);
}

LineJoin Canvas::lineJoin() const {
  return state().join;
}

void Canvas::setMiterLimit(double limit) {
  cairo_set_miter_limit(cr_, limit);
}

void Canvas::setLineDash(double phase, std::span<const double> lengths) {
  // An empty list, a negative or non-finite length, or lengths that add up to zero all turn
  // dashing off; for example {4, -1} draws solid. Cairo would otherwise put the context into an
  // error state.
  bool valid = !lengths.empty();
  double total = 0;
  for (double l : lengths) {
    if (l < 0 || !std::isfinite(l))
      valid = false;
    total += l;
  }
  if (!valid || total <= 0) {
    cairo_set_dash(cr_, nullptr, 0, 0);
    return;
  }
  cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Canvas::setBlendMode(BlendMode mode) {
  state().blend = mode;
}

BlendMode Canvas::blendMode() const {
  return state().blend;
}

void Canvas::setAlpha(double alpha) {
  // Values outside [0, 1] are clamped.
  state().alpha = std::clamp(alpha, 0.0, 1.0);
}

double Canvas::alpha() const {
  return state().alpha;
}

void Canvas::setShadow(Size offset, double blur, gfx::Color color) {
  // A negative blur is stored as 0.
  state().shadow = Shadow{offset, std::max(0.0, blur), color};
}

void Canvas::clearShadow() {
  state().shadow = Shadow{};
}

Shadow Canvas::shadow() const {
  return state().shadow;
}

void Canvas::setAntialias(bool on) {
  // On means Cairo's default antialiasing, not a particular mode.
  cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// ---------------------------------------------------------------- current path

void Canvas::beginPath() {
  cairo_new_path(cr_);
}

void Canvas::moveTo(Point p) {
  cairo_move_to(cr_, p.x, p.y);
}

void Canvas::lineTo(Point p) {
  cairo_line_to(cr_, p.x, p.y);
}

void Canvas::quadTo(Point control, Point end) {
  // Converts a quadratic curve to a cubic, with control points two thirds of the way from each end
  // toward the quadratic control. From (0,0) through (3,3) to (6,0), the cubic's controls are
  // (2,2) and (4,2). With no current point, the start is taken to be the control point.
  double x = control.x, y = control.y;
  if (cairo_has_current_point(cr_))
    cairo_get_current_point(cr_, &x, &y);
  const Point start{x, y};
  cairo_curve_to(cr_, start.x + (control.x - start.x) * 2 / 3,
                 start.y + (control.y - start.y) * 2 / 3, end.x + (control.x - end.x) * 2 / 3,
                 end.y + (control.y - end.y) * 2 / 3, end.x, end.y);
}

void Canvas::curveTo(Point c1, Point c2, Point end) {
  cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Canvas::addArc(Point center,
                    double radius,
                    double startAngle,
                    double endAngle,
                    bool clockwise) {
  // The scratch Path is given the canvas's current point, in user space, so that its arc has that
  // point to work from. replayPath then appends the Path's elements to the canvas path.
  Path p;
  if (cairo_has_current_point(cr_)) {
    double x, y;
    cairo_get_current_point(cr_, &x, &y);
    p.moveTo({x, y});
  }
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  replayPath(cr_, p);
}

void Canvas::addArcTo(Point p1, Point p2, double radius) {
  Path p;
  if (cairo_has_current_point(cr_)) {
    double x, y;
    cairo_get_current_point(cr_, &x, &y);
    p.moveTo({x, y});
  }
  p.addArcTo(p1, p2, radius);
  replayPath(cr_, p);
}

void Canvas::closePath() {
  cairo_close_path(cr_);
}

void Canvas::addRect(const Rect& r) {
  replayPath(cr_, Path::rect(r));
}

void Canvas::addRoundedRect(const Rect& r, double radius, RectCorner corners) {
  replayPath(cr_, Path::roundedRect(r, radius, corners));
}

void Canvas::addEllipse(const Rect& r) {
  replayPath(cr_, Path::ellipse(r));
}

void Canvas::addPath(const Path& path) {
  replayPath(cr_, path);
}

Path Canvas::currentPath() const {
  Path out;
  cairo_path_t* p = cairo_copy_path(cr_);
  if (p->status == CAIRO_STATUS_SUCCESS) {
    // Each Cairo entry is a header followed by its points, and header.length counts both. Points
    // come back in the user space of the current transform.
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
      const cairo_path_data_t* d = &p->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          out.moveTo({d[1].point.x, d[1].point.y});
          break;
        case CAIRO_PATH_LINE_TO:
          out.lineTo({d[1].point.x, d[1].point.y});
          break;
        case CAIRO_PATH_CURVE_TO:
          out.curveTo({d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y},
                      {d[3].point.x, d[3].point.y});
          break;
        case CAIRO_PATH_CLOSE_PATH:
          out.close();
          break;
      }
    }
  }
  cairo_path_destroy(p);
  return out;
}

bool Canvas::isPathEmpty() const {
  // Empty means there is no current point. That holds after beginPath, or after a fill or stroke
  // that did not keep its path.
  return !cairo_has_current_point(cr_);
}

// ---------------------------------------------------------------- painting

void Canvas::drawShadow(const std::function<void(cairo_t*, double)>& draw,
                        const std::function<void(cairo_t*)>& shape) {
  // Only called by paintOp, before the main drawing, so the shadow lies under what casts it.
  const Shadow& sh = state().shadow;
  // Work in device pixels over the clip, grown so that shapes outside it can still cast into it,
  // and no further than the drawing itself reaches when its extent is known.
  const Rect clip = DeviceSpace::clipBounds(cr_);
  // Offset and blur are turned into device pixels. The shadow is placed in device space whatever
  // the current transform is.
  const double dx = sh.offset.width * scale_, dy = sh.offset.height * scale_;
  const double blurPx = sh.blur * scale_;
  // A margin of twice the blur plus a pixel. Blur 5 at scale 2 gives blurPx 10 and a margin of 21
  // pixels.
  const double grow = blurPx * 2 + 1;
  // The clip moved back by the offset, because a shape at p casts its shadow at p plus the offset.
  Rect region = clip.offsetBy(-dx, -dy).insetBy(-grow, -grow);
  // When a shape is given, the region is limited to the shape's filled box, grown by the same
  // margin.
  if (shape) {
    cairo_new_path(cr_);
    shape(cr_);
    double ux0, uy0, ux1, uy1;
    cairo_fill_extents(cr_, &ux0, &uy0, &ux1, &uy1);
    cairo_new_path(cr_);
    region = region.intersection(
        DeviceSpace::bounds(cr_, {ux0, uy0, ux1 - ux0, uy1 - uy0}).insetBy(-grow, -grow));
  }
  region = region.integral();
  const double sx0 = region.x(), sy0 = region.y();
  const double sx1 = region.maxX(), sy1 = region.maxY();
  const int w = static_cast<int>(sx1 - sx0), h = static_cast<int>(sy1 - sy0);
  // Regions that are empty, or over 16384 pixels on a side, cast no shadow.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
    return;
  // A wide blur loses nothing visible when worked at a reduced resolution, and costs a
  // quarter (or a sixteenth) as much.
  const int k = blurPx >= 32 ? 4 : blurPx >= 8 ? 2 : 1;
  // Rounded up, so a 101-pixel width with k = 2 gives a 51-pixel mask.
  const int mw = (w + k - 1) / k, mh = (h + k - 1) / k;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* m = cairo_create(mask);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  // A user point goes through the canvas transform to device pixels, is shifted so the region's
  // corner lands at 0,0, and is then reduced by k.
  cairo_scale(m, 1.0 / k, 1.0 / k);
  cairo_translate(m, -sx0, -sy0);
  cairo_transform(m, &ctm);
  // The mask context strokes with the canvas's width, caps, joins and dashes, so the shadow
  // matches the drawing.
  copySettings(cr_, m);
  // Drawn at full alpha. The shadow's opacity comes from its color and the state alpha when the
  // mask is painted.
  draw(m, 1.0);
  cairo_destroy(m);
  // Sigma is half the blur in device pixels, divided by k on the reduced mask. blurPx 10 with k =
  // 2 gives 2.5.
  blurAlpha(mask, blurPx / 2 / k);
  if (k > 1) {
    cairo_surface_t* big = upsample(mask, k, w, h);
    cairo_surface_destroy(mask);
    mask = big;
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mask);
      return;
    }
  }

  cairo_save(cr_);
  // Identity matrix, so the mask's position is given in device pixels.
  cairo_identity_matrix(cr_);
  setSource(cr_, sh.color, state().alpha);
  cairo_set_operator(cr_, toCairo(state().blend) == CAIRO_OPERATOR_CLEAR ? CAIRO_OPERATOR_OVER
                                                                         : toCairo(state().blend));
  // Painted at the region's corner plus the shadow offset.
  cairo_mask_surface(cr_, mask, sx0 + dx, sy0 + dy);
  cairo_restore(cr_);
  cairo_surface_destroy(mask);
}

void Canvas::noteDrawn(const std::function<void(cairo_t*)>& shape) {
  // Called only while the innermost layer has a kept slot. The kept layer's context shares the
  // parent's device space, so the box is kept in parent device pixels.
  Layer& layer = layers_.back();
  Rect area = DeviceSpace::clipBounds(cr_);
  if (shape) {
    // The path's box holds every point of the shape; strokes give their extents as their shape.
    cairo_new_path(cr_);
    shape(cr_);
    double ux0, uy0, ux1, uy1;
    cairo_path_extents(cr_, &ux0, &uy0, &ux1, &uy1);
    cairo_new_path(cr_);
    area = area.intersection(DeviceSpace::bounds(cr_, {ux0, uy0, ux1 - ux0, uy1 - uy0}));
  }
  const State& s = state();
  // A shadow the drawing casts also lands on the layer, so its area counts too, limited to the
  // clip.
  if (!s.shadow.color.isClear() && s.blend != BlendMode::Clear) {
    const double grow = s.shadow.blur * scale_ * 2 + 1;
    const Rect cast = area.offsetBy(s.shadow.offset.width * scale_, s.shadow.offset.height * scale_)
                          .insetBy(-grow, -grow)
                          .intersection(DeviceSpace::clipBounds(cr_));
    // A union with an empty rect is not taken, so an empty side does not stretch the box.
    area = area.isEmpty() ? cast : cast.isEmpty() ? area : area.unionWith(cast);
  }
  if (area.isEmpty())
    return;
  // A pixel of slack for antialiasing and for images put at the nearest pixel.
  area = area.insetBy(-2, -2);
  // A box with x1 <= x0 is empty, so the area is taken as it is rather than joined to it.
  if (layer.x1 <= layer.x0) {
    layer.x0 = area.minX();
    layer.y0 = area.minY();
    layer.x1 = area.maxX();
    layer.y1 = area.maxY();
    return;
  }
  layer.x0 = std::min(layer.x0, area.minX());
  layer.y0 = std::min(layer.y0, area.minY());
  layer.x1 = std::max(layer.x1, area.maxX());
  layer.y1 = std::max(layer.y1, area.maxY());
}

void Canvas::paintOp(const std::function<void(cairo_t*, double)>& draw,
                     const std::function<void(cairo_t*)>& shape) {
  const State& s = state();
  // The box is updated before anything is drawn. noteDrawn and drawShadow both build and clear
  // paths on cr_, which is why callers hold a SavedPath.
  if (!layers_.empty() && layers_.back().slot)
    noteDrawn(shape);
  if (!s.shadow.color.isClear() && s.blend != BlendMode::Clear)
    drawShadow(draw, shape);
  const cairo_operator_t op = toCairo(s.blend);
  // The save keeps the operator and any clip set here to this one call.
  cairo_save(cr_);
  // Without a shape, an unbounded operator is not clipped. Gradients pass no shape.
  if (isUnbounded(op) && shape) {
    cairo_new_path(cr_);
    shape(cr_);
    cairo_clip(cr_);
  }
  cairo_set_operator(cr_, op);
  draw(cr_, s.alpha);
  cairo_restore(cr_);
}

void Canvas::drawWithEffects(const std::function<void(cairo_t*)>& draw) {
  drawWithEffects(draw, std::nullopt);
}

void Canvas::drawWithEffects(const std::function<void(cairo_t*)>& draw,
                             std::optional<Rect> bounds) {
  // paintOp replaces the current path, so the caller's path is kept and restored here.
  SavedPath keep(cr_);
  std::function<void(cairo_t*)> shape;
  if (bounds) {
    // Standardized, so a rect with negative size still gives a box the right way round.
    const Rect b = bounds->standardized();
    shape = [b](cairo_t* cr) { cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height()); };
  }
  paintOp(
      [&](cairo_t* cr, double alpha) {
        // At full alpha the drawing goes straight to the context. Otherwise it goes into a group
        // first, so its overlapping parts are not blended with each other at partial alpha. The
        // group is then painted once, with the operator paintOp set.
        if (alpha >= 1) {
          draw(cr);
          return;
        }
        const cairo_operator_t op = cairo_get_operator(cr);
        cairo_push_group(cr);
        // Inside the group, parts combine OVER whatever blend mode the layer uses.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        draw(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, op);
        cairo_paint_with_alpha(cr, alpha);
      },
      shape);
}

void Canvas::fillCurrent(FillRule rule, bool preserve) {
  // Copied before the path may be cleared. The draw and shape callbacks both work from this copy.
  cairo_path_t* path = cairo_copy_path(cr_);
  if (!preserve)
    cairo_new_path(cr_);
  const cairo_fill_rule_t fr =
      rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
  // The color is captured now, because paintOp's callbacks run later.
  const gfx::Color color = state().fill;
  {
    // Whatever path cr_ holds after the copy (the original when preserve is true, otherwise empty)
    // is put back once paintOp is done.
    SavedPath keep(cr_);
    paintOp(
        [&](cairo_t* cr, double alpha) {
          cairo_new_path(cr);
          cairo_append_path(cr, path);
          cairo_set_fill_rule(cr, fr);
          setSource(cr, color, alpha);
          cairo_fill(cr);
        },
        [&](cairo_t* cr) {
          cairo_append_path(cr, path);
          cairo_set_fill_rule(cr, fr);
        });
  }
  // Freed after the block, once neither callback can use it.
  cairo_path_destroy(path);
}

void Canvas::strokeCurrent(bool preserve) {
  cairo_path_t* path = cairo_copy_path(cr_);
  if (!preserve)
    cairo_new_path(cr_);
  const gfx::Color color = state().stroke;
  {
    SavedPath keep(cr_);
    paintOp(
        [&](cairo_t* cr, double alpha) {
          cairo_new_path(cr);
          cairo_append_path(cr, path);
          setSource(cr, color, alpha);
          cairo_stroke(cr);
        },
        [&](cairo_t* cr) {
          // Bounded by the stroke's extents: close enough for the rare masked stroke.
          cairo_append_path(cr, path);
          double x0, y0, x1, y1;
          // Extents are measured with the context's current line settings.
          cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
          cairo_new_path(cr);
          cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        });
  }
  cairo_path_destroy(path);
}

void Canvas::fillPath(FillRule rule) {
  fillCurrent(rule, false);
}

void Canvas::strokePath() {
  strokeCurrent(false);
}

void Canvas::fillAndStrokePath(FillRule rule) {
  // The fill keeps the path, so the stroke sees the same path, and the stroke then clears it.
  fillCurrent(rule, true);
  strokeCurrent(false);
}

void Canvas::clip(FillRule rule) {
  // The current path is intersected with the clip and then cleared. The fill rule stays set on the
  // context afterwards.
  cairo_set_fill_rule(
      cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void Canvas::fill(const Path& path, FillRule rule) {
  // The caller's path comes back when this returns; the replayed path is cleared by the fill.
  SavedPath keep(cr_);
  replayPath(cr_, path);
  fillCurrent(rule, false);
}

void Canvas::stroke(const Path& path) {
  SavedPath keep(cr_);
  replayPath(cr_, path);
  strokeCurrent(false);
}

void Canvas::fillRect(const Rect& r) {
  fill(Path::rect(r));
}

void Canvas::strokeRect(const Rect& r) {
  stroke(Path::rect(r));
}

void Canvas::clearRect(const Rect& r) {
  // This bypasses paintOp, so alpha, blend mode and shadow do not apply. A kept layer's box need
  // not grow, because clearing only turns pixels transparent.
  SavedPath keep(cr_);
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  replayPath(cr_, Path::rect(r));
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::fillEllipse(const Rect& r) {
  fill(Path::ellipse(r));
}

void Canvas::strokeEllipse(const Rect& r) {
  stroke(Path::ellipse(r));
}

void Canvas::strokeLine(Point from, Point to) {
  Path p;
  p.moveTo(from);
  p.lineTo(to);
  stroke(p);
}

void Canvas::clipToRect(const Rect& r) {
  clipToPath(Path::rect(r));
}

void Canvas::clipToPath(const Path& path, FillRule rule) {
  SavedPath keep(cr_);
  replayPath(cr_, path);
  clip(rule);
}

Rect Canvas::clipBounds() const {
  double x0, y0, x1, y1;
  // In the user space of the current transform.
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

// ---------------------------------------------------------------- layers

uint64_t Canvas::layerSurfacesMadeOnThisThread() {
  // Counts surfaces newly made on the calling thread, which shows how often kept surfaces are
  // reused.
  return layerSurfaces().made();
}

bool Canvas::beginKeptLayer() {
  cairo_surface_t* target = cairo_get_target(cr_);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  // Only image targets with no device scale get a kept layer. Everything else uses Cairo's group.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || sx != 1 || sy != 1)
    return false;
  // The layer covers the clip, in device pixels.
  const Rect box = DeviceSpace::clipBounds(cr_).integral();
  // A clip box that is empty, or over 8192 pixels on a side, also uses the group.
  if (box.isEmpty() || box.width() > 8192 || box.height() > 8192)
    return false;
  // The clip goes into the layer's context as rectangles; other clips stay with Cairo's group.
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr_);
  if (clip->status != CAIRO_STATUS_SUCCESS || clip->num_rectangles == 0) {
    cairo_rectangle_list_destroy(clip);
    return false;
  }
  LayerSurfaces::Slot* slot =
      layerSurfaces().take(static_cast<int>(box.width()), static_cast<int>(box.height()));
  if (!slot) {
    cairo_rectangle_list_destroy(clip);
    return false;
  }
  // Device space stays the parent's: the surface's offset puts the box's corner at its origin.
  cairo_surface_set_device_offset(slot->surface, -box.x(), -box.y());
  cairo_t* layer = cairo_create(slot->surface);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  // The device spaces match, so copying the transform gives the layer the same user space as its
  // parent.
  cairo_set_matrix(layer, &ctm);
  for (int i = 0; i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clip->rectangles[i];
    cairo_rectangle(layer, r.x, r.y, r.width, r.height);
  }
  cairo_rectangle_list_destroy(clip);
  cairo_clip(layer);
  copySettings(cr_, layer);
  // Tolerance is not part of copySettings, so it is copied here.
  cairo_set_tolerance(layer, cairo_get_tolerance(cr_));
  // A path begun before the layer is still there inside it, as with Cairo's group.
  cairo_path_t* path = cairo_copy_path(cr_);
  if (path->status == CAIRO_STATUS_SUCCESS)
    cairo_append_path(layer, path);
  cairo_path_destroy(path);
  // beginTransparencyLayer pushed this Layer before calling here. The parent context is kept so
  // that it can be restored when the layer ends.
  Layer& top = layers_.back();
  top.parent = cr_;
  top.slot = slot;
  // From here on, drawing and state calls act on the layer's context.
  cr_ = layer;
  return true;
}

void Canvas::beginTransparencyLayer(double alpha) {
  // Saved first, so the layer's depth is that of the save that opened it. restore() refuses to pop
  // it, and endTransparencyLayer undoes it.
  save();
  // The layer's alpha is combined with the current one: 0.5 inside a state alpha of 0.8 composites
  // the layer at 0.4.
  layers_.push_back(Layer{saveDepth(), std::clamp(alpha, 0.0, 1.0) * state().alpha, state().blend,
                          state().shadow});
  if (!beginKeptLayer())
    cairo_push_group(cr_);
  // Inside the layer drawing starts plain; the layer's effects apply once, at the end.
  state().alpha = 1;
  state().blend = BlendMode::Normal;
  state().shadow = Shadow{};
}

void Canvas::endTransparencyLayer() {
  if (layers_.empty())
    return;
  // Copied, because the entry is popped before compositing.
  Layer layer = layers_.back();
  // Undo saves left open inside the layer.
  while (saveDepth() > layer.depth) {
    cairo_restore(cr_);
    states_.pop_back();
  }
  // Whole pixels: a clip on pixel edges composites straight, one between them through a mask.
  layer.x0 = std::floor(layer.x0);
  layer.y0 = std::floor(layer.y0);
  layer.x1 = std::ceil(layer.x1);
  layer.y1 = std::ceil(layer.y1);
  cairo_pattern_t* group = nullptr;
  std::function<void(cairo_t*)> shape;
  std::vector<std::pair<double, double>> drawn;  // the drawn box's corners in user space
  auto* slot = static_cast<LayerSurfaces::Slot*>(layer.slot);
  if (slot) {
    cairo_t* inner = cr_;
    cr_ = layer.parent;
    // The path goes back to the parent as it stands, as Cairo's group hands it back.
    cairo_path_t* path = cairo_copy_path(inner);
    cairo_new_path(cr_);
    if (path->status == CAIRO_STATUS_SUCCESS)
      cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    // The layer's context is destroyed here. The surface belongs to the slot.
    cairo_destroy(inner);
    cairo_surface_flush(slot->surface);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(slot->surface, &ox, &oy);
    // Adding the device offset turns the box into surface pixels. A box from 130.4 to 170.2 inside
    // a layer at x = 100 becomes pixels 30 to 71.
    layerSurfaces().giveBack(slot, static_cast<int>(layer.x0 + ox), static_cast<int>(layer.y0 + oy),
                             static_cast<int>(layer.x1 + ox), static_cast<int>(layer.y1 + oy));
    // In the normal blend mode the clear rest of the surface changes nothing; other modes
    // composite all of it, as Cairo's group does.
    const bool restrict = layer.blend == BlendMode::Normal;
    // With the Normal blend mode and an empty box, nothing is composited.
    if (!restrict || layer.x1 > layer.x0) {
      group = cairo_pattern_create_for_surface(slot->surface);
      cairo_matrix_t ctm;
      cairo_get_matrix(cr_, &ctm);
      cairo_pattern_set_matrix(group, &ctm);
    }
    if (restrict && group) {
      // The device box's four corners are mapped back to user space, because shape callbacks run
      // under the context's transform. Under rotation the box becomes a quadrilateral.
      for (const auto& [dx, dy] : {std::pair{layer.x0, layer.y0}, std::pair{layer.x1, layer.y0},
                                   std::pair{layer.x1, layer.y1}, std::pair{layer.x0, layer.y1}}) {
        double ux = dx, uy = dy;
        cairo_device_to_user(cr_, &ux, &uy);
        drawn.emplace_back(ux, uy);
      }
      // Captures drawn by reference; it is used only within this call.
      shape = [&drawn](cairo_t* cr) {
        cairo_move_to(cr, drawn[0].first, drawn[0].second);
        for (size_t i = 1; i < drawn.size(); ++i)
          cairo_line_to(cr, drawn[i].first, drawn[i].second);
        cairo_close_path(cr);
      };
    }
  } else {
    // A group layer records no box, so the whole group is composited.
    group = cairo_pop_group(cr_);
  }
  layers_.pop_back();
  // The layer's own alpha, blend and shadow come back before paintOp, so they apply once, to the
  // layer as a whole.
  state().alpha = layer.alpha;
  state().blend = layer.blend;
  state().shadow = layer.shadow;
  if (group) {
    SavedPath keep(cr_);
    // The group's pattern follows user space, so it lines up on scratch contexts too. A kept
    // surface is composited over the box its layer drew in, the rest of it being clear.
    paintOp(
        [&](cairo_t* cr, double alpha) {
          if (shape) {
            cairo_new_path(cr);
            shape(cr);
            cairo_clip(cr);
          }
          cairo_set_source(cr, group);
          cairo_paint_with_alpha(cr, alpha);
        },
        shape);
    cairo_pattern_destroy(group);
  }
  // Undoes the save made by beginTransparencyLayer, on the parent context.
  cairo_restore(cr_);
  states_.pop_back();
}

// ---------------------------------------------------------------- gradients and images

void Canvas::drawLinearGradient(std::span<const GradientStop> stops,
                                Point start,
                                Point end,
                                bool extendBefore,
                                bool extendAfter) {
  // With no stops, nothing is drawn.
  if (stops.empty())
    return;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const GradientStop& s : stops)
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(s.location, 0.0, 1.0), s.color.red(),
                                      s.color.green(), s.color.blue(), s.color.alpha());
  // PAD continues the end colors past the ends. The band clip below cuts off a side that must not
  // extend.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  SavedPath keep(cr_);
  // SavedPath comes before the save, so the caller's path returns after restore(), under the
  // original transform.
  save();
  // The clip is a band 2e6 units wide across the gradient axis. From (0,0) to (100,0) with
  // extendBefore false, t0 = 0, so only x >= 0 is painted.
  if (!extendBefore || !extendAfter) {
    const double len = std::hypot(end.x - start.x, end.y - start.y);
    // A zero-length axis has no direction, so no band is clipped.
    if (len > 0) {
      const double ux = (end.x - start.x) / len, uy = (end.y - start.y) / len;
      const double nx = -uy, ny = ux;
      constexpr double kFar = 1e6;
      const double t0 = extendBefore ? -kFar : 0, t1 = extendAfter ? len + kFar : len;
      Path band;
      band.moveTo({start.x + ux * t0 + nx * kFar, start.y + uy * t0 + ny * kFar});
      band.lineTo({start.x + ux * t1 + nx * kFar, start.y + uy * t1 + ny * kFar});
      band.lineTo({start.x + ux * t1 - nx * kFar, start.y + uy * t1 - ny * kFar});
      band.lineTo({start.x + ux * t0 - nx * kFar, start.y + uy * t0 - ny * kFar});
      band.close();
      clipToPath(band);
    }
  }
  paintOp(
      [&](cairo_t* cr, double alpha) {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
      },
      nullptr);
  restore();
  cairo_pattern_destroy(pattern);
}

void Canvas::drawRadialGradient(std::span<const GradientStop> stops,
                                Point startCenter,
                                double startRadius,
                                Point endCenter,
                                double endRadius) {
  if (stops.empty())
    return;
  cairo_pattern_t* pattern =
      cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                  endCenter.x, endCenter.y, std::max(0.0, endRadius));
  for (const GradientStop& s : stops)
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(s.location, 0.0, 1.0), s.color.red(),
                                      s.color.green(), s.color.blue(), s.color.alpha());
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  SavedPath keep(cr_);
  paintOp(
      [&](cairo_t* cr, double alpha) {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
      },
      nullptr);
  cairo_pattern_destroy(pattern);
}

namespace {

// Paints the pixel rect `src` of `surface` into the point rect `dst`.
void paintSlice(cairo_t* cr,
                cairo_surface_t* surface,
                const Rect& src,
                const Rect& dst,
                double alpha) {
  // Skips an empty slice, such as a zero cap on a nine-slice image.
  if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
    return;
  cairo_surface_t* sub =
      cairo_surface_create_for_rectangle(surface, src.x(), src.y(), src.width(), src.height());
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(sub);
  cairo_matrix_t m;
  // Maps user points to source pixels. A 10-pixel slice drawn into 20 points scales by 0.5, and
  // the translation happens first, so dst.x maps to the slice's column 0.
  cairo_matrix_init_scale(&m, src.width() / dst.width(), src.height() / dst.height());
  cairo_matrix_translate(&m, -dst.x(), -dst.y());
  cairo_pattern_set_matrix(pattern, &m);
  // PAD keeps filtering at the slice edges from fading into transparent. The clip below stops PAD
  // from painting outside dst.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
  cairo_clip(cr);
  cairo_set_source(cr, pattern);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(sub);
}

void paintImage(cairo_t* cr, const Image& image, const Rect& rect, double alpha) {
  cairo_surface_t* surface = image.surface();
  const double pw = image.pixelWidth(), ph = image.pixelHeight(), s = image.scale();
  if (!image.isResizable()) {
    // An image that is not resizable is stretched whole into the rect.
    paintSlice(cr, surface, {0, 0, pw, ph}, rect, alpha);
    return;
  }
  const EdgeInsets caps = image.capInsets();
  const Rect r = rect.standardized();
  // Caps shrink in proportion when the rect is smaller than the two caps together.
  double l = caps.left, rr = caps.right, t = caps.top, b = caps.bottom;
  // Caps that do not fit shrink in proportion: caps of 10 and 10 in a 15-point width become 7.5
  // each.
  if (l + rr > r.width() && l + rr > 0) {
    const double f = r.width() / (l + rr);
    l *= f;
    rr *= f;
  }
  if (t + b > r.height() && t + b > 0) {
    const double f = r.height() / (t + b);
    t *= f;
    b *= f;
  }
  // Source edges use the unshrunk caps in pixels; with image scale 2, a left cap of 10 points is
  // source column 20. Destination edges use the shrunk caps, in points.
  const double sxs[4] = {0, caps.left * s, pw - caps.right * s, pw};
  const double sys[4] = {0, caps.top * s, ph - caps.bottom * s, ph};
  const double dxs[4] = {r.minX(), r.minX() + l, r.maxX() - rr, r.maxX()};
  const double dys[4] = {r.minY(), r.minY() + t, r.maxY() - b, r.maxY()};
  // Nine slices: corners keep their size, edges stretch along one axis, and the center stretches
  // along both.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      paintSlice(cr, surface, {sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]},
                 {dxs[i], dys[j], dxs[i + 1] - dxs[i], dys[j + 1] - dys[j]}, alpha);
}

}  // namespace

void Canvas::drawImage(const Image& image, const Rect& rect) {
  // An empty rect draws nothing unless it has a negative size, which standardized() then flips.
  if (rect.isEmpty() && !(rect.width() < 0 || rect.height() < 0))
    return;
  SavedPath keep(cr_);
  const Rect r = rect.standardized();
  paintOp([&](cairo_t* cr, double alpha) { paintImage(cr, image, r, alpha); },
          [&](cairo_t* cr) { cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height()); });
}

void Canvas::drawImage(const Image& image, Point topLeft) {
  // Drawn at the image's size in points.
  drawImage(image, Rect{topLeft, image.size()});
}

std::optional<Rect> Canvas::pixelRect(const Rect& rect) const {
  // Cairo's group target, so inside a pushed group this is the group's surface.
  cairo_surface_t* target = cairo_get_group_target(cr_);
  double sx = 1, sy = 1, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  // Only without a device scale, and with a device offset in whole pixels.
  if (sx != 1 || sy != 1 || ox != std::floor(ox) || oy != std::floor(oy))
    return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // Only axis-aligned transforms with a positive scale. Written as !(> 0), the test also rejects
  // NaN.
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
    return std::nullopt;
  const Rect r = rect.standardized();
  // At scale 2 with Cairo's x0 at 10, a rect at x 3 with width 4 maps to pixel x 16 with width 8.
  return Rect{m.xx * r.x() + m.x0, m.yy * r.y() + m.y0, m.xx * r.width(), m.yy * r.height()};
}

void Canvas::drawImagePixels(const Image& image, int x, int y) {
  const double w = image.pixelWidth(), h = image.pixelHeight();
  if (w <= 0 || h <= 0)
    return;
  SavedPath keep(cr_);
  // From the canvas's device space to that of the context drawn on: the same but for a
  // shadow's mask, which is offset and may be reduced.
  cairo_matrix_t toDevice;
  cairo_get_matrix(cr_, &toDevice);
  // The inverse of the canvas transform, for taking cr_'s part off the matrix of a scratch
  // context.
  cairo_matrix_invert(&toDevice);
  auto inPixels = [&](cairo_t* cr) {
    // On cr_ itself, identity puts drawing in device pixels. A shadow's mask context has its own
    // base times cr_'s transform, and multiplying by the inverse leaves only that base.
    if (cr == cr_) {
      cairo_identity_matrix(cr);
      return;
    }
    cairo_transform(cr, &toDevice);
  };
  paintOp(
      [&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        inPixels(cr);
        cairo_new_path(cr);
        // x and y are whole device pixels, so the image lands on pixel edges without resampling.
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, image.surface(), x, y);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
      },
      [&](cairo_t* cr) {
        cairo_save(cr);
        inPixels(cr);
        cairo_rectangle(cr, x, y, w, h);
        // save and restore do not touch the path, so the rectangle, added in pixel coordinates,
        // stays for paintOp's extents query.
        cairo_restore(cr);
      });
}

void Canvas::fillMask(const Image& mask, const Rect& rect) {
  const Rect r = rect.standardized();
  if (r.isEmpty())
    return;
  SavedPath keep(cr_);
  const gfx::Color color = state().fill;
  paintOp(
      [&](cairo_t* cr, double alpha) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.surface());
        cairo_matrix_t m;
        // The mask's pixels are scaled onto r the same way paintSlice maps a slice. cairo_mask
        // then uses their alpha to modulate the fill color.
        cairo_matrix_init_scale(&m, mask.pixelWidth() / r.width(), mask.pixelHeight() / r.height());
        cairo_matrix_translate(&m, -r.x(), -r.y());
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
        setSource(cr, color, alpha);
        cairo_mask(cr, pattern);
        cairo_restore(cr);
        cairo_pattern_destroy(pattern);
      },
      [&](cairo_t* cr) { cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height()); });
}

void Canvas::flush() {
  // Flushes only the base target. A kept layer's surface is flushed when its layer ends.
  cairo_surface_flush(cairo_get_target(base_));
}

}  // namespace gfx
