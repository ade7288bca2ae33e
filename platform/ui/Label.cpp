#include "platform/ui/Label.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/Canvas.h"

namespace ui {

namespace {

thread_local uint64_t tTextDrawings = 0;

// Steps of a device pixel that a kept drawing's place is told apart by: finer than any
// difference antialiasing shows.
constexpr double kSubpixelSteps = 256;

}  // namespace

// What the kept pixels depend on beside the label's own state, which drops them when it
// changes: the transform to device pixels (its linear part exactly, its translation within a
// pixel) and the canvas state that text drawing reads.
struct Label::Kept {
  struct Key {
    double xx = 0, yx = 0, xy = 0, yy = 0;
    double fx = 0, fy = 0;  // translation within a pixel, in steps
    gfx::Rect bounds, clip;
    double alpha = 1, lineWidth = 1, scale = 1;
    int antialias = 0;
    bool operator==(const Key&) const = default;
  };
  Key key;
  // Null until the second drawing with the key.
  cairo_surface_t* pixels = nullptr;
  // Where the pixels' top-left corner lies from the whole-pixel part of the translation.
  int x = 0, y = 0;

  explicit Kept(const Key& k) : key(k) {}
  ~Kept() { cairo_surface_destroy(pixels); }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
};

Label::Label(const gfx::Rect& frame) : View(frame), font_(gfx::Font::systemFont(17)) {
  setUserInteractionEnabled(false);
  setBackgroundColor(std::nullopt);
}

Label::~Label() = default;

uint64_t Label::textDrawingsOnThisThread() {
  return tTextDrawings;
}

void Label::dropKept() {
  kept_.reset();
}

void Label::didMoveToWindow() {
  BASE_DCHECK_MAIN_THREAD();
  if (!window())
    dropKept();
}

void Label::textChanged() {
  invalidateIntrinsicContentSize();
  layoutChanged();
}

void Label::layoutChanged() {
  drawn_.reset();
  measured_.reset();
  dropKept();
  setNeedsDisplay();
}

void Label::setText(std::string text) {
  BASE_DCHECK_MAIN_THREAD();
  // The same text again (a page refilled with what it shows) keeps its measure and picture.
  if (!attributed_ && text == text_)
    return;
  text_ = std::move(text);
  attributed_.reset();
  textChanged();
}

void Label::setAttributedText(std::optional<gfx::AttributedString> text) {
  BASE_DCHECK_MAIN_THREAD();
  attributed_ = std::move(text);
  text_ = attributed_ ? attributed_->string() : std::string();
  textChanged();
}

void Label::setFont(gfx::FontPtr font) {
  BASE_DCHECK_MAIN_THREAD();
  font_ = font ? std::move(font) : gfx::Font::systemFont(17);
  textChanged();
}

void Label::setTextColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  textColor_ = color;
  layoutChanged();
}

void Label::setHighlightedTextColor(std::optional<gfx::Color> color) {
  BASE_DCHECK_MAIN_THREAD();
  highlightedColor_ = color;
  layoutChanged();
}

void Label::setHighlighted(bool highlighted) {
  BASE_DCHECK_MAIN_THREAD();
  highlighted_ = highlighted;
  layoutChanged();
}

void Label::setEnabled(bool enabled) {
  BASE_DCHECK_MAIN_THREAD();
  enabled_ = enabled;
  layoutChanged();
}

void Label::setTextAlignment(gfx::TextAlignment alignment) {
  BASE_DCHECK_MAIN_THREAD();
  alignment_ = alignment;
  layoutChanged();
}

void Label::setNumberOfLines(int lines) {
  BASE_DCHECK_MAIN_THREAD();
  lines_ = lines < 0 ? 0 : lines;
  textChanged();
}

void Label::setLineBreakMode(gfx::LineBreakMode mode) {
  BASE_DCHECK_MAIN_THREAD();
  breakMode_ = mode;
  textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
  BASE_DCHECK_MAIN_THREAD();
  adjustsFont_ = on;
  layoutChanged();
}

void Label::setMinimumScaleFactor(double scale) {
  BASE_DCHECK_MAIN_THREAD();
  minimumScale_ = std::clamp(scale, 0.0, 1.0);
  layoutChanged();
}

void Label::setDrawOptions(const gfx::TextDrawOptions& options) {
  BASE_DCHECK_MAIN_THREAD();
  drawOptions_ = options;
  dropKept();
  setNeedsDisplay();
}

void Label::setShadow(std::optional<gfx::Shadow> shadow) {
  BASE_DCHECK_MAIN_THREAD();
  shadow_ = shadow;
  layoutChanged();
}

gfx::AttributedString Label::displayText() const {
  BASE_DCHECK_MAIN_THREAD();
  if (attributed_)
    return *attributed_;
  gfx::TextAttributes attributes;
  attributes.font = font_;
  gfx::Color color = highlighted_ && highlightedColor_ ? *highlightedColor_ : textColor_;
  if (!enabled_)
    color = color.withAlpha(color.alpha() * 0.44);
  attributes.foregroundColor = color;
  if (shadow_)
    attributes.shadow = shadow_;
  // The layout keeps only the start of a text over its bound. One character more than the
  // bound still tells it to cut, where it cuts the whole text, and spares copying and checking
  // the rest of a long text at every measure and draw.
  return gfx::AttributedString(
      std::string(base::Text::prefixCodePoints(text_, gfx::TextLayout::kMaxCharacters + 1)),
      attributes);
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
  BASE_DCHECK_MAIN_THREAD();
  if (text_.empty())
    return {0, 0};
  double width = size.width;
  if (lines_ == 1 || width <= 0)
    width = 0;
  if (measured_ && measured_->width == width)
    return measured_->size;
  gfx::TextLayout layout(displayText());
  layout.setDefaultFont(font_);
  layout.setMaxSize({width, 0});
  layout.setMaxLines(lines_);
  // Measuring never truncates: one line is as wide as its text, any number of lines wrap.
  layout.setLineBreakMode(lines_ == 1   ? gfx::LineBreakMode::Clip
                          : lines_ == 0 ? gfx::LineBreakMode::WordWrap
                                        : breakMode_);
  const gfx::Size s = layout.size();
  measured_ = Measured{width, {std::ceil(s.width), std::ceil(s.height)}};
  return measured_->size;
}

gfx::Size Label::intrinsicContentSize() const {
  BASE_DCHECK_MAIN_THREAD();
  const double width =
      preferredMaxWidth_ > 0 ? preferredMaxWidth_ : std::numeric_limits<double>::infinity();
  return sizeThatFits({lines_ == 1 ? 0 : width, 0});
}

gfx::TextLayout& Label::drawnLayout() const {
  const gfx::Rect b = bounds();
  if (drawn_ && drawnFor_ == b.size)
    return *drawn_;
  gfx::AttributedString shown = displayText();
  if (adjustsFont_ && lines_ == 1 && !attributed_ && b.width() > 0) {
    const double natural = sizeThatFits({0, 0}).width;
    if (natural > b.width()) {
      const double scale = std::max(minimumScale_, b.width() / natural);
      shown.setFont(font_->withSize(font_->pointSize() * scale));
    }
  }
  gfx::TextLayout& layout = drawn_.emplace(std::move(shown));
  layout.setDefaultFont(font_);
  layout.setMaxSize({b.width(), b.height()});
  layout.setMaxLines(lines_);
  layout.setAlignment(alignment_);
  layout.setLineBreakMode(breakMode_);
  drawnFor_ = b.size;
  return layout;
}

bool Label::drawsWholeText() const {
  BASE_DCHECK_MAIN_THREAD();
  return text_.empty() || !drawnLayout().isTruncated();
}

void Label::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  if (text_.empty())
    return;
  const gfx::Rect b = bounds();
  const gfx::TextLayout& layout = drawnLayout();
  const double textHeight = std::min(layout.size().height, b.height());
  const double y = b.y() + std::max(0.0, (b.height() - textHeight) / 2);
  // Drawn as laid out for the whole bounds, under the bounds' lower part: the lines that show
  // are the same, and the kept layout stays as it is.
  const gfx::Rect clip{b.x(), y, b.width(), b.maxY() - y};
  if (!drawKept(canvas, clip))
    drawText(canvas, clip);
}

void Label::drawText(gfx::Canvas& canvas, const gfx::Rect& clip) const {
  ++tTextDrawings;
  canvas.save();
  canvas.clipToRect(clip);
  drawnLayout().draw(canvas, clip.origin, drawOptions_);
  canvas.restore();
}

gfx::AffineTransform Label::animatedTransformUndone() const {
  // The anchor point stays where it is under either transform.
  const gfx::Rect b = presentationBounds();
  const gfx::Point anchor = anchorPoint();
  const double ox = b.x() + anchor.x * b.width(), oy = b.y() + anchor.y * b.height();
  return gfx::AffineTransform::translation(-ox, -oy)
      .concat(transform())
      .concat(presentationTransform().inverted())
      .concat(gfx::AffineTransform::translation(ox, oy));
}

bool Label::drawKept(gfx::Canvas& canvas, const gfx::Rect& clip) {
  cairo_t* cr = canvas.native();
  cairo_surface_t* target = cairo_get_target(cr);
  double deviceScaleX = 1, deviceScaleY = 1;
  cairo_surface_get_device_scale(target, &deviceScaleX, &deviceScaleY);
  // Pixels placed as they are stand for glyphs drawn over only in the plain blend mode, with
  // no shadow cast by the canvas around the whole label, on pixels of the canvas's own grid.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || deviceScaleX != 1 ||
      deviceScaleY != 1 || canvas.blendMode() != gfx::BlendMode::Normal ||
      !canvas.shadow().color.isClear() || clip.isEmpty()) {
    dropKept();
    return false;
  }
  cairo_matrix_t placed;
  cairo_get_matrix(cr, &placed);
  // While an animation moves the label's own transform (a count that pops), the text is drawn
  // once as the label lies without it and those pixels are laid under the transform at each
  // step, as a display lays a layer's content: drawn again at each scale of a pop, an outlined
  // count cost more than everything else of its frames.
  const gfx::AffineTransform shown = presentationTransform();
  const bool animated = shown != transform() && shown.isInvertible();
  cairo_matrix_t m = placed;
  if (animated) {
    const gfx::AffineTransform u = animatedTransformUndone();
    cairo_matrix_t undo;
    cairo_matrix_init(&undo, u.a, u.b, u.c, u.d, u.tx, u.ty);
    cairo_matrix_multiply(&m, &undo, &placed);
  }
  const double det = m.xx * m.yy - m.xy * m.yx;
  const double placedDet = placed.xx * placed.yy - placed.xy * placed.yx;
  // Steps of translation beyond 2^40 lose the fraction in a double: drawn directly there.
  constexpr double kLargest = 1e12;
  const double qx = std::round(m.x0 * kSubpixelSteps), qy = std::round(m.y0 * kSubpixelSteps);
  if (!std::isfinite(det) || std::abs(det) < 1e-9 || !std::isfinite(placedDet) ||
      std::abs(placedDet) < 1e-9 || !(std::abs(qx) < kLargest) || !(std::abs(qy) < kLargest)) {
    dropKept();
    return false;
  }
  const double wholeX = std::floor(qx / kSubpixelSteps), wholeY = std::floor(qy / kSubpixelSteps);
  // The linear part to a millionth or so: undoing an animated transform leaves the rest in its
  // last bits, a different key at each step otherwise, and a millionth moves no pixel.
  const auto linear = [](double v) { return std::round(v * 1048576) / 1048576; };
  Kept::Key key;
  key.xx = linear(m.xx);
  key.yx = linear(m.yx);
  key.xy = linear(m.xy);
  key.yy = linear(m.yy);
  key.fx = qx - wholeX * kSubpixelSteps;
  key.fy = qy - wholeY * kSubpixelSteps;
  key.bounds = bounds();
  key.clip = clip;
  key.alpha = canvas.alpha();
  key.lineWidth = canvas.lineWidth();
  key.scale = canvas.scale();
  key.antialias = cairo_get_antialias(cr);
  if (!kept_ || !(kept_->key == key)) {
    kept_ = std::make_unique<Kept>(key);
    // A first drawing in this way keeps no pixels: a label drawn once costs no memory. An
    // animated one is drawn in this way at each step.
    if (!animated)
      return false;
  }
  if (!kept_->pixels) {
    // The transform with the translation's whole pixels taken out: the drawing lands the same
    // wherever those put it. The fraction is this drawing's own, not its step: glyphs are put
    // on whole pixels, and a step's rounding could take one across to the next pixel.
    cairo_matrix_t local = m;
    local.x0 = m.x0 - wholeX;
    local.y0 = m.y0 - wholeY;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    for (const gfx::Point& corner :
         {gfx::Point{clip.minX(), clip.minY()}, gfx::Point{clip.maxX(), clip.minY()},
          gfx::Point{clip.maxX(), clip.maxY()}, gfx::Point{clip.minX(), clip.maxY()}}) {
      double px = corner.x, py = corner.y;
      cairo_matrix_transform_point(&local, &px, &py);
      x0 = std::min(x0, px);
      y0 = std::min(y0, py);
      x1 = std::max(x1, px);
      y1 = std::max(y1, py);
    }
    // Everything the text draws, its shadow too, is clipped to `clip`.
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    x1 = std::ceil(x1);
    y1 = std::ceil(y1);
    const double width = x1 - x0, height = y1 - y0;
    if (!(width > 0 && height > 0 && width * height * 4 <= kMaxKeptBytes))
      return false;
    cairo_surface_t* pixels = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixels);
      return false;
    }
    {
      gfx::Canvas kept(pixels, canvas.scale());
      cairo_matrix_t into = local;
      into.x0 -= x0;
      into.y0 -= y0;
      cairo_set_matrix(kept.native(), &into);
      cairo_set_antialias(kept.native(), cairo_get_antialias(cr));
      kept.setAlpha(key.alpha);
      kept.setLineWidth(key.lineWidth);
      drawText(kept, clip);
    }
    cairo_surface_flush(pixels);
    kept_->pixels = pixels;
    kept_->x = static_cast<int>(x0);
    kept_->y = static_cast<int>(y0);
  }
  // Placed on whole device pixels as they are, or through the animated transform, filtered as
  // a display filters a layer it scales; the canvas's clip still applies, and a transparency
  // layer learns where they landed.
  cairo_surface_t* pixels = kept_->pixels;
  const double atX = wholeX + kept_->x, atY = wholeY + kept_->y;
  cairo_matrix_t sample;  // from the device to the kept pixels
  if (animated) {
    cairo_matrix_t toLabel = placed;
    cairo_matrix_invert(&toLabel);
    cairo_matrix_multiply(&sample, &toLabel, &m);
    sample.x0 -= atX;
    sample.y0 -= atY;
  } else {
    cairo_matrix_init_translate(&sample, -atX, -atY);
  }
  canvas.save();
  canvas.setAlpha(1);
  canvas.drawWithEffects(
      [&](cairo_t* c) {
        cairo_save(c);
        cairo_identity_matrix(c);
        cairo_pattern_t* source = cairo_pattern_create_for_surface(pixels);
        cairo_pattern_set_matrix(source, &sample);
        cairo_pattern_set_filter(source, animated ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_set_source(c, source);
        cairo_pattern_destroy(source);
        cairo_paint(c);
        cairo_restore(c);
      },
      clip);
  canvas.restore();
  return true;
}

}  // namespace ui
