#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"

typedef struct _cairo cairo_t;

namespace gfx {

// Porter-Duff and separable blend modes, as the phone names them.
enum class BlendMode {
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
  Clear,
  Copy,
  SourceIn,
  SourceOut,
  SourceAtop,
  DestinationOver,
  DestinationIn,
  DestinationOut,
  DestinationAtop,
  Xor,
  PlusLighter,
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct GradientStop {
  double location = 0;  // 0...1 along the gradient
  gfx::Color color;
};

struct Shadow {
  Size offset;       // points, not affected by the current transform (as on the phone)
  double blur = 0;   // blur radius in points
  gfx::Color color;  // clear = no shadow
  bool operator==(const Shadow&) const = default;
};

// Draws into an ARGB32 Cairo surface. Coordinates are points with y growing downwards; the
// canvas scales them by its pixel scale. Graphics state (transform, clip, fill and stroke colour,
// line settings, blend mode, alpha, shadow) is saved and restored as a stack.
//
// Drawing happens on the current path (moveTo/lineTo/... then fillPath/strokePath, as on the
// phone) or with whole Paths (fill(path), stroke(path)).
class Canvas {
 public:
  // Draws into `surface` (an ARGB32 image surface whose pixels are `scale` per point). Takes a
  // reference on the surface.
  Canvas(cairo_surface_t* surface, double scale);
  // Wraps an existing context whose user space is already in pixels; takes a reference.
  Canvas(cairo_t* cr, double scale);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  double scale() const { return scale_; }
  // Size of the target in points (zero when it is not an image surface).
  Size size() const;
  cairo_t* native() const { return cr_; }
  cairo_surface_t* targetSurface() const;

  // --- state
  void save();
  void restore();
  // Depth of save() calls not yet restored.
  int saveDepth() const;

  void translate(double dx, double dy);
  void scaleBy(double sx, double sy);
  void rotate(double radians);
  void concat(const AffineTransform& t);
  // The current transform from points to the canvas's points (the pixel scale left out).
  AffineTransform transform() const;
  void setTransform(const AffineTransform& t);

  void setFillColor(gfx::Color c);
  void setStrokeColor(gfx::Color c);
  gfx::Color fillColor() const;
  gfx::Color strokeColor() const;
  void setLineWidth(double width);
  double lineWidth() const;
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  LineJoin lineJoin() const;
  void setMiterLimit(double limit);
  // Empty lengths: a solid line.
  void setLineDash(double phase, std::span<const double> lengths);
  void setBlendMode(BlendMode mode);
  BlendMode blendMode() const;
  // Global alpha multiplied into everything drawn.
  void setAlpha(double alpha);
  double alpha() const;
  void setShadow(Size offset, double blur, gfx::Color color);
  void setShadow(const Shadow& shadow) { setShadow(shadow.offset, shadow.blur, shadow.color); }
  void clearShadow();
  Shadow shadow() const;
  void setAntialias(bool on);

  // --- the current path
  void beginPath();
  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addArcTo(Point p1, Point p2, double radius);
  void closePath();
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double radius, RectCorner corners = RectCorner::All);
  void addEllipse(const Rect& r);
  void addPath(const Path& path);
  // The current path in the current coordinates.
  Path currentPath() const;
  bool isPathEmpty() const;

  // Each of these consumes the current path.
  void fillPath(FillRule rule = FillRule::Winding);
  void strokePath();
  // Fill, then stroke over it.
  void fillAndStrokePath(FillRule rule = FillRule::Winding);
  // Intersects the clip with the current path.
  void clip(FillRule rule = FillRule::Winding);

  // --- whole shapes (the current path is left alone)
  void fill(const Path& path, FillRule rule = FillRule::Winding);
  void stroke(const Path& path);
  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  // Makes the rect fully transparent, whatever the blend mode.
  void clearRect(const Rect& r);
  void fillEllipse(const Rect& r);
  void strokeEllipse(const Rect& r);
  void strokeLine(Point from, Point to);
  void clipToRect(const Rect& r);
  void clipToPath(const Path& path, FillRule rule = FillRule::Winding);
  // Bounds of the clip in points (in the current coordinates).
  Rect clipBounds() const;

  // Everything drawn until the matching end is composited as one group, with the alpha, blend
  // mode and shadow in force at begin. The layer's pixels live in a surface that the drawing
  // thread keeps for the next layer of the same size (a view at partial opacity draws through
  // one every frame); only what the layer drew is cleared again and composited.
  void beginTransparencyLayer(double alpha = 1.0);
  void endTransparencyLayer();
  // Layer surfaces made on the calling thread so far, kept ones reused not counted: for tests
  // and benchmarks.
  static uint64_t layerSurfacesMadeOnThisThread();

  // Fills the clip with a linear gradient along start -> end. Extending continues the end
  // colours beyond the ends; without it nothing is drawn there.
  void drawLinearGradient(std::span<const GradientStop> stops,
                          Point start,
                          Point end,
                          bool extendBefore = true,
                          bool extendAfter = true);
  void drawRadialGradient(std::span<const GradientStop> stops,
                          Point startCenter,
                          double startRadius,
                          Point endCenter,
                          double endRadius);

  void drawImage(const Image& image, const Rect& rect);
  void drawImage(const Image& image, Point topLeft);
  // Where `rect` (current coordinates) lands on the target's pixels, when the current transform
  // only scales it, without flipping it, and moves it (no turn or shear), on a target whose
  // pixels are its device space; none otherwise.
  std::optional<Rect> pixelRect(const Rect& rect) const;
  // Draws `image` pixel for pixel with its top-left corner on the target's pixel (x, y),
  // whatever the current transform, with the clip, alpha, blend mode and shadow in force: a
  // picture already sampled for where it lands (Image::resampled) is then only copied.
  void drawImagePixels(const Image& image, int x, int y);
  // Draws `image` over `rect` as a mask: the fill colour shows where the image is opaque.
  void fillMask(const Image& mask, const Rect& rect);

  // Runs `draw` on the raw context with the canvas's shadow, blend mode and alpha applied; for
  // drawing code that speaks Cairo directly (text runs). `draw` sets its own source.
  void drawWithEffects(const std::function<void(cairo_t*)>& draw);
  // The same, told where the drawing lands (points, current coordinates): shadows then only
  // work over that area, and blend modes that reach beyond a shape stay inside it.
  void drawWithEffects(const std::function<void(cairo_t*)>& draw, std::optional<Rect> bounds);

  void flush();

 private:
  struct State;
  State& state();
  const State& state() const;
  // Draws with the state's shadow, alpha and blend mode. `draw` paints on the context it is
  // given, multiplying its colours by the alpha it is given; `shape` (optional) sets the path
  // that bounds the operation for blend modes that would otherwise touch the whole clip.
  void paintOp(const std::function<void(cairo_t*, double)>& draw,
               const std::function<void(cairo_t*)>& shape);
  void drawShadow(const std::function<void(cairo_t*, double)>& draw,
                  const std::function<void(cairo_t*)>& shape);
  void fillCurrent(FillRule rule, bool preserve);
  void strokeCurrent(bool preserve);
  // Widens the innermost kept-surface layer's drawn area by what an operation bounded by
  // `shape` (none: the whole clip) may touch, its shadow included.
  void noteDrawn(const std::function<void(cairo_t*)>& shape);
  // Opens a layer on a kept surface; false when the clip or target need Cairo's own group.
  bool beginKeptLayer();

  // The context drawn on: the canvas's own, or that of the innermost kept-surface layer.
  cairo_t* cr_ = nullptr;
  // The canvas's own context.
  cairo_t* base_ = nullptr;
  double scale_ = 1;
  std::vector<std::unique_ptr<State>> states_;
  struct Layer {
    int depth;  // save depth opened by the layer
    double alpha;
    BlendMode blend;
    Shadow shadow;
    // A kept surface (else a Cairo group): the context drawn on before the layer, the surface's
    // slot, and the device-pixel box drawn so far, empty when x1 <= x0.
    cairo_t* parent = nullptr;
    void* slot = nullptr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  std::vector<Layer> layers_;
};

}  // namespace gfx
