/*
 * Lays out attributed text with Pango for measuring, hit testing and drawing. TextLayout keeps its
 * settings; laidOut() builds an Impl on the first query (a PangoLayout from the thread's
 * TextEngine context, with the text cut to kMaxCharacters, run attributes, wrapping and line
 * limits) and keeps it until a setter that changes layout calls invalidate(). draw() gathers the
 * glyph runs of the visible lines and paints them in passes, once for runs with a shadow and once
 * for the rest. Outlines under fills come from widening an A8 coverage mask, kept in a small
 * per-Impl cache.
 */
#include "platform/gfx/TextLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/base/Text.h"
#include "platform/gfx/DeviceSpace.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

// Pango units per point; dividing Pango extents by it gives points.
constexpr double kScale = PANGO_SCALE;

// Zero, negative, infinite and NaN values all mean no bound.
bool bounded(double v) {
  return v > 0 && std::isfinite(v);
}

// Rounds points times kScale to the nearest unit: 1.5 points gives 1536. NaN and negative infinity
// give 0, and results are clamped to plus or minus 2147483647 so the int conversion cannot
// overflow; positive infinity lands on the upper clamp.
int toPango(double points) {
  const double v = points * kScale;
  if (!std::isfinite(v) && !(v > 0))
    return 0;
  if (v >= 2147483647.0)
    return 2147483647;
  if (v <= -2147483647.0)
    return -2147483647;
  return static_cast<int>(std::lround(v));
}

// True for any CR or LF byte or the three-byte sequence searched below; it picks how laidOut()
// gives Pango the ellipsizing height.
bool hasParagraphBreak(const std::string& s) {
  return s.find_first_of("\n\r") != std::string::npos ||
         s.find("\xE2\x80\xA9") != std::string::npos;
}

// The system font (which every face here falls back on) draws the rounded box-drawing corners
// (U+256D to U+2570) shrunk into a corner of their cell, so the kaomoji they mostly serve in
// ("╮(╯3╰)╭") fall apart; a face that draws them whole, out to their cell's edges, draws them
// in every text.
constexpr const char* kArcFamily = "DejaVu Sans";

// U+256D to U+2570 in UTF-8: E2 95 AD to E2 95 B0. A lead byte never occurs inside another
// character, so a match is always a whole character.
bool arcAt(std::string_view s, size_t i) {
  // The i + 3 check keeps a lead byte among the last two bytes from reading past the end.
  return i + 3 <= s.size() && s[i] == '\xE2' && s[i + 1] == '\x95' &&
         static_cast<unsigned char>(s[i + 2]) >= 0xAD &&
         static_cast<unsigned char>(s[i + 2]) <= 0xB0;
}

// Each run of consecutive arc characters gets one family attribute over its whole byte range: two
// arcs at bytes 4 to 9 get a single attribute covering [4, 10).
void standInForArcs(PangoAttrList* attrs, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (!arcAt(s, i)) {
      ++i;
      continue;
    }
    size_t j = i;
    // Steps three bytes per character, so j ends just past the last arc of the run, where scanning
    // resumes.
    while (arcAt(s, j))
      j += 3;
    PangoAttribute* family = pango_attr_family_new(kArcFamily);
    family->start_index = static_cast<guint>(i);
    family->end_index = static_cast<guint>(j);
    pango_attr_list_insert(attrs, family);
    i = j;
  }
}

// One shaped run of a visible line, in layout coordinates.
struct GlyphRun {
  // Borrowed from the Impl's layout; valid only while that layout lives.
  PangoGlyphItem* item;
  double x;         // left of the run
  double baseline;  // y of the baseline
  double top;       // top of the run's line
  double width;
  double lineHeight;
  // Points into the laid-out text's runs, or at a static empty set when the text has none.
  const TextAttributes* attributes;
};

void setColor(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}

// Widens an A8 coverage mask by `radius` pixels with a round pen. A partly covered pixel tells
// where the shape's edge crosses it, so the widened coverage of a pixel at distance d from a
// covered one is that coverage plus (radius - d), as much as one pixel can hold.
// One offset of the widening over a row. The work goes in blocks of 16 of fixed length with no
// branches, which the compiler turns into vector instructions even at -O2.
template <typename Op>
void widenRowWith(const uint8_t* __restrict s, uint8_t* __restrict o, int n, Op op) {
  // Each output pixel keeps the larger of its value and op(source), so the many offsets of a
  // dilation leave the strongest coverage; s and o must not overlap.
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    uint8_t v[16];
    for (int k = 0; k < 16; ++k)
      v[k] = op(s[x + k]);
    for (int k = 0; k < 16; ++k)
      o[x + k] = o[x + k] > v[k] ? o[x + k] : v[k];
  }
  for (; x < n; ++x) {
    const uint8_t v = op(s[x]);
    o[x] = o[x] > v ? o[x] : v;
  }
}

// `add` is this offset's coverage bonus on the 0 to 255 scale. At 255 or more any covered pixel
// becomes full; from 0 to 254 covered pixels gain `add`, saturating: 200 plus 100 wraps to 44,
// which is below 200, so 255. A negative `add` subtracts, and uncovered pixels stay 0 unless add
// is negative.
void widenRow(const uint8_t* s, uint8_t* o, int n, int add) {
  if (add >= 255) {
    widenRowWith(s, o, n, [](uint8_t c) -> uint8_t { return c ? 255 : 0; });
  } else if (add >= 0) {
    const auto a = static_cast<uint8_t>(add);
    widenRowWith(s, o, n, [a](uint8_t c) -> uint8_t {
      const auto sum = static_cast<uint8_t>(c + a);
      const uint8_t saturated = sum < c ? 255 : sum;
      return c ? saturated : 0;
    });
  } else {
    const auto k = static_cast<uint8_t>(-add);
    widenRowWith(s, o, n,
                 [k](uint8_t c) -> uint8_t { return c > k ? static_cast<uint8_t>(c - k) : 0; });
  }
}

// For each offset within reach, add = round((radius - d) * 255). With radius 1.5, reach is 3;
// offset (1,0) gives +128, and (2,0) gives -128, so only source pixels above 128 spread there,
// reduced by 128. Offsets at -255 or below cannot contribute and are skipped. `out` must already
// hold a copy of `src`.
void dilate(const uint8_t* src, uint8_t* out, int width, int height, int stride, double radius) {
  const int reach = static_cast<int>(std::ceil(radius + 1));
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const double d = std::sqrt(double(dx * dx + dy * dy));
      const int add = static_cast<int>(std::lround((radius - d) * 255));
      if (add <= -255)
        continue;
      const int x0 = std::max(0, -dx), x1 = std::min(width, width - dx);
      if (x1 <= x0)
        continue;
      for (int y = std::max(0, -dy); y < std::min(height, height - dy); ++y) {
        widenRow(src + static_cast<size_t>(y + dy) * stride + dx + x0,
                 out + static_cast<size_t>(y) * stride + x0, x1 - x0, add);
      }
    }
  }
}

// Code points read past the bound to find where the last grapheme before it ends: a boundary
// depends on the characters after it (combining marks, joiners, variation selectors).
constexpr size_t kGraphemeLookahead = 32;

// The text cut as TextLayout::boundedText() says, or nothing when it is within the bound.
std::optional<AttributedString> cutToBound(const AttributedString& text, size_t maxCharacters) {
  const std::string& s = text.string();
  // No more bytes than the bound: no more code points either.
  if (s.size() <= maxCharacters)
    return std::nullopt;
  // A zero bound gives empty text with no ellipsis.
  if (maxCharacters == 0)
    return AttributedString();
  // Only the bound plus the lookahead is read, so very long text is not scanned whole; when fewer
  // code points come back, `head` is the whole string.
  const std::string_view head = base::Text::prefixCodePoints(s, maxCharacters + kGraphemeLookahead);
  const size_t count = base::Text::codePointCount(head);
  if (count <= maxCharacters)
    return std::nullopt;
  // Room for "…": keep at most maxCharacters - 1, backing off to a grapheme boundary.
  std::vector<PangoLogAttr> attrs(count + 1);
  pango_get_log_attrs(head.data(), static_cast<int>(head.size()), -1, pango_language_get_default(),
                      attrs.data(), static_cast<int>(attrs.size()));
  // Keeps maxCharacters - 1 code points and steps back to the nearest cursor position. With a
  // bound of 5 it tries 4, then 3 if 4 falls inside a cluster; when no position above zero is
  // found it keeps 4 even mid-cluster. A bound of 1 keeps nothing but the ellipsis.
  size_t keep = maxCharacters - 1;
  while (keep > 0 && !attrs[keep].is_cursor_position)
    --keep;
  if (keep == 0)
    keep = maxCharacters - 1;
  const size_t bytes = base::Text::prefixCodePoints(s, keep).size();
  // Substrings take UTF-16 indices, so the byte count is converted.
  AttributedString out = text.substring({0, text.utf16Index(bytes)});
  // The ellipsis takes the last kept character's attributes without any attachment, so it is drawn
  // as text rather than as an image box.
  TextAttributes last = text.attributesAt(out.empty() ? 0 : out.length() - 1);
  last.attachment.reset();
  out.append("\u2026", last);
  return out;
}

}  // namespace

AttributedString TextLayout::boundedText(const AttributedString& text, size_t maxCharacters) {
  std::optional<AttributedString> cut = cutToBound(text, maxCharacters);
  // Text within the bound comes back as a copy.
  return cut ? std::move(*cut) : text;
}

struct TextLayout::Impl {
  PangoLayout* layout = nullptr;
  // Pango byte offsets refer to this text when it is set, not to text_.
  std::optional<AttributedString> cut;  // what is laid out when the text is over the bound
  int visibleLines = 0;
  // Set when lines are dropped, Pango ellipsizes, the text is cut or a single clipped line is
  // wider than its clip.
  bool truncated = false;
  // Width of the widest visible line; height down to the bottom of the last visible line.
  Size size;
  double clipWidth = 0;  // > 0: drawing is cut at this width (single-line clipping)
  // Widened coverage of outlined runs, by where it was drawn: a label that stays where it is
  // draws the same outline every frame, and widening is most of what outlined text costs.
  struct Outline {
    // Device transform, pixel box, radius, first run index and run count; equal keys give the same
    // mask.
    std::array<double, 13> key{};
    cairo_surface_t* mask = nullptr;
  };
  // At most four masks are kept; the oldest goes first.
  static constexpr size_t kKeptOutlines = 4;
  std::vector<Outline> outlines;  // newest last

  // Drops the layout and the cache's reference to each kept mask.
  ~Impl() {
    if (layout)
      g_object_unref(layout);
    for (Outline& o : outlines)
      cairo_surface_destroy(o.mask);
  }
};

TextLayout::TextLayout() = default;
TextLayout::TextLayout(AttributedString text) : text_(std::move(text)) {}
TextLayout::TextLayout(std::string utf8, FontPtr font, Color color)
    : text_(std::move(utf8)), defaultFont_(std::move(font)), defaultColor_(color) {}
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

void TextLayout::invalidate() {
  // Discards the layout and its outline cache; the next query builds both again.
  impl_.reset();
}

void TextLayout::setText(AttributedString text) {
  text_ = std::move(text);
  invalidate();
}

void TextLayout::setDefaultFont(FontPtr font) {
  defaultFont_ = std::move(font);
  invalidate();
}

void TextLayout::setDefaultColor(Color color) {
  // Colour is read only while drawing, so the layout is kept.
  defaultColor_ = color;
}

void TextLayout::setMaxSize(Size size) {
  // The equality check lets drawInRect() pass the same size every frame without rebuilding the
  // layout.
  if (size == maxSize_)
    return;
  maxSize_ = size;
  invalidate();
}

void TextLayout::setMaxWidth(double width) {
  setMaxSize({width, maxSize_.height});
}

void TextLayout::setMaxLines(int lines) {
  // Negative counts become 0, which laidOut() treats as no line limit.
  lines = std::max(0, lines);
  if (lines == maxLines_)
    return;
  maxLines_ = lines;
  invalidate();
}

void TextLayout::setAlignment(TextAlignment alignment) {
  if (alignment == alignment_)
    return;
  alignment_ = alignment;
  invalidate();
}

void TextLayout::setLineBreakMode(LineBreakMode mode) {
  if (mode == lineBreakMode_)
    return;
  lineBreakMode_ = mode;
  invalidate();
}

void TextLayout::setLineSpacing(double spacing) {
  if (spacing == lineSpacing_)
    return;
  lineSpacing_ = spacing;
  invalidate();
}

namespace {
// Counted per thread, one per layout built and one per mask widened; nothing here resets them.
thread_local uint64_t tLayoutPasses = 0;
thread_local uint64_t tOutlinesWidened = 0;
}  // namespace

uint64_t TextLayout::layoutPassesOnThisThread() {
  return tLayoutPasses;
}

uint64_t TextLayout::outlinesWidenedOnThisThread() {
  return tOutlinesWidened;
}

// Const queries build the layout lazily; every query after the first returns the same Impl until
// invalidate().
TextLayout::Impl& TextLayout::laidOut() const {
  if (impl_)
    return *impl_;
  ++tLayoutPasses;
  auto impl = std::make_unique<Impl>();
  PangoLayout* layout = pango_layout_new(TextEngine::context());
  impl->layout = layout;
  impl->cut = cutToBound(text_, kMaxCharacters);
  const AttributedString& shown = impl->cut ? *impl->cut : text_;
  const std::string& s = shown.string();
  pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
  // Without a default font, the 12-point system font is used.
  const FontPtr base = defaultFont_ ? defaultFont_ : Font::systemFont(12);
  pango_layout_set_font_description(layout, base->pangoDescription());

  PangoAttrList* attrs = pango_attr_list_new();
  for (const AttributedString::Run& run : shown.runs()) {
    // Each run's font, kerning and attachment apply over its own byte range.
    const auto start = static_cast<guint>(run.byteStart), end = static_cast<guint>(run.byteEnd);
    auto insert = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(attrs, a);
    };
    const TextAttributes& a = run.attributes;
    if (a.font)
      insert(pango_attr_font_desc_new(a.font->pangoDescription()));
    if (a.kern != 0)
      insert(pango_attr_letter_spacing_new(toPango(a.kern)));
    if (a.attachment) {
      const TextAttachment& att = *a.attachment;
      Rect b = att.bounds;
      if (b.isEmpty() && att.image)
        b = Rect{0, 0, att.image->size().width, att.image->size().height};
      // Pango's y grows downwards from the baseline, while an attachment's bounds have y up from
      // it. Bounds (0,-2,16,16) give y = -14: the box rises 14 above the baseline and drops 2
      // below, where fillRun() draws the image.
      PangoRectangle logical{toPango(b.x()), toPango(-(b.y() + b.height())), toPango(b.width()),
                             toPango(b.height())};
      insert(pango_attr_shape_new(&logical, &logical));
    }
  }
  // Added after the run attributes.
  standInForArcs(attrs, s);
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list.
  pango_attr_list_unref(attrs);

  // Natural and Justified lay out from the left; Justified also turns on Pango's justification
  // below.
  switch (alignment_) {
    case TextAlignment::Left:
    case TextAlignment::Natural:
    case TextAlignment::Justified:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
    case TextAlignment::Center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::Right:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
  }
  pango_layout_set_justify(layout, alignment_ == TextAlignment::Justified);
  // Zero leaves Pango's default spacing.
  if (lineSpacing_ != 0)
    pango_layout_set_spacing(layout, toPango(lineSpacing_));

  const bool widthBounded = bounded(maxSize_.width);
  const bool singleLineClip = maxLines_ == 1 && lineBreakMode_ == LineBreakMode::Clip;
  // A single clipped line gets no Pango width, so Pango does not wrap it; draw() clips it to
  // clipWidth instead. CharWrap wraps anywhere, and every other mode wraps at words, falling back
  // to characters.
  if (widthBounded && !singleLineClip) {
    pango_layout_set_width(layout, toPango(maxSize_.width));
    pango_layout_set_wrap(
        layout, lineBreakMode_ == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  } else if (singleLineClip && widthBounded) {
    impl->clipWidth = maxSize_.width;
  }

  // How many lines fit the line limit and the height.
  auto lineBottoms = [&]() {
    std::vector<double> bottoms;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
      int y0 = 0, y1 = 0;
      pango_layout_iter_get_line_yrange(it, &y0, &y1);
      bottoms.push_back(y1 / kScale);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return bottoms;
  };
  std::vector<double> bottoms = lineBottoms();
  const int total = static_cast<int>(bottoms.size());
  int limit = total;
  if (maxLines_ > 0)
    limit = std::min(limit, maxLines_);
  // Counts the lines whose bottom fits the height, with 1e-6 of slack for rounding. Bottoms 15, 30
  // and 45 with height 32 fit 2, and a first line taller than the height is still kept.
  if (bounded(maxSize_.height)) {
    int fit = 0;
    while (fit < limit && bottoms[fit] <= maxSize_.height + 1e-6)
      ++fit;
    limit = std::max(1, fit);
  }
  impl->truncated = limit < total;
  const bool truncating = lineBreakMode_ == LineBreakMode::TruncateHead ||
                          lineBreakMode_ == LineBreakMode::TruncateTail ||
                          lineBreakMode_ == LineBreakMode::TruncateMiddle;
  if (truncating && impl->truncated) {
    pango_layout_set_ellipsize(
        layout, lineBreakMode_ == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                : lineBreakMode_ == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                  : PANGO_ELLIPSIZE_END);
    // Always the lines that fit: Pango's default height (-1) would ellipsize the first line of
    // every paragraph, cutting wrapped text that has all the room it needs to one line.
    if (!hasParagraphBreak(s)) {
      // A negative height is a line count for Pango: two lines give -2.
      pango_layout_set_height(layout, -limit);
    } else {
      // A negative height counts lines per paragraph; give the height of the lines instead,
      // with a little slack so the last one is not dropped by rounding.
      const double lineHeight = limit > 0 ? bottoms[limit - 1] / limit : 0;
      pango_layout_set_height(layout, toPango(bottoms[limit - 1] + lineHeight / 3));
    }
    if (pango_layout_is_ellipsized(layout))
      impl->truncated = true;
    // Ellipsizing can change the lines, so their bottoms are measured again.
    bottoms = lineBottoms();
  }
  if (impl->cut)
    impl->truncated = true;
  // The count cannot exceed the lines left after ellipsizing; empty text has no visible lines and
  // a zero size.
  impl->visibleLines = std::min<int>(limit, static_cast<int>(bottoms.size()));
  if (s.empty())
    impl->visibleLines = 0;

  double width = 0;
  for (int i = 0; i < impl->visibleLines; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    width = std::max(width, logical.width / kScale);
  }
  // A wider single clipped line is reported at the clip width and counts as truncated.
  if (impl->clipWidth > 0 && width > impl->clipWidth) {
    width = impl->clipWidth;
    impl->truncated = true;
  }
  impl->size = impl->visibleLines > 0 ? Size{width, bottoms[impl->visibleLines - 1]} : Size{};
  impl_ = std::move(impl);
  return *impl_;
}

const AttributedString& TextLayout::laidOutText() const {
  const Impl& im = laidOut();
  // Builds the layout first so that `cut` is known.
  return im.cut ? *im.cut : text_;
}

Size TextLayout::size() const {
  return laidOut().size;
}

int TextLayout::lineCount() const {
  return laidOut().visibleLines;
}

bool TextLayout::isTruncated() const {
  return laidOut().truncated;
}

double TextLayout::firstBaseline() const {
  // Pango's baseline of the first line, in points.
  return pango_layout_get_baseline(laidOut().layout) / kScale;
}

std::vector<Rect> TextLayout::lineRects() const {
  Impl& im = laidOut();
  std::vector<Rect> rects;
  if (im.visibleLines == 0)
    return rects;
  PangoLayoutIter* it = pango_layout_get_iter(im.layout);
  int index = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    rects.push_back(
        {logical.x / kScale, logical.y / kScale, logical.width / kScale, logical.height / kScale});
  } while (++index < im.visibleLines && pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return rects;
}

size_t TextLayout::indexAtPoint(Point p) const {
  Impl& im = laidOut();
  int index = 0, trailing = 0;
  // Pango gives the byte index of the grapheme under the point and, when the point is past its
  // middle, a trailing count of characters to step over.
  pango_layout_xy_to_index(im.layout, toPango(p.x), toPango(p.y), &index, &trailing);
  const AttributedString& shown = laidOutText();
  const std::string& s = shown.string();
  // The index is clamped into the text, and each trailing step moves one UTF-8 character without
  // passing the end, so the caret lands after the grapheme.
  size_t byte = std::min(static_cast<size_t>(std::max(index, 0)), s.size());
  const char* pos = s.c_str() + byte;
  for (int i = 0; i < trailing && static_cast<size_t>(pos - s.c_str()) < s.size(); ++i)
    pos = g_utf8_next_char(pos);
  byte = std::min(static_cast<size_t>(pos - s.c_str()), s.size());
  return shown.utf16Index(byte);
}

Rect TextLayout::caretRect(size_t utf16Index) const {
  Impl& im = laidOut();
  PangoRectangle strong;
  // Takes a UTF-16 index into the laid-out text and returns only the strong cursor.
  pango_layout_get_cursor_pos(im.layout, static_cast<int>(laidOutText().byteOffset(utf16Index)),
                              &strong, nullptr);
  return {strong.x / kScale, strong.y / kScale, strong.width / kScale, strong.height / kScale};
}

void TextLayout::drawInRect(Canvas& canvas, const Rect& rect, const TextDrawOptions& options) {
  // May rebuild the layout; the clip cuts whatever overflows `rect`.
  setMaxSize(rect.size);
  canvas.save();
  canvas.clipToRect(rect);
  draw(canvas, rect.origin, options);
  canvas.restore();
}

void TextLayout::draw(Canvas& canvas, Point origin, const TextDrawOptions& options) const {
  Impl& im = laidOut();
  if (im.visibleLines == 0)
    return;

  // Gather the glyph runs of the visible lines with their attributes.
  std::vector<GlyphRun> runs;
  const auto& textRuns = laidOutText().runs();
  static const TextAttributes kNone;
  // Linear search for the run holding `byte`; a byte past every run takes the last run's
  // attributes.
  auto attributesFor = [&](int byte) -> const TextAttributes* {
    for (const AttributedString::Run& r : textRuns)
      if (static_cast<size_t>(byte) >= r.byteStart && static_cast<size_t>(byte) < r.byteEnd)
        return &r.attributes;
    return textRuns.empty() ? &kNone : &textRuns.back().attributes;
  };
  PangoLayoutIter* it = pango_layout_get_iter(im.layout);
  int line = 0;
  bool more = true;
  // The iterator gives a null run at the end of each line, so counting nulls stops the gathering
  // after the visible lines.
  while (more && line < im.visibleLines) {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run) {
      PangoRectangle logical, lineLogical;
      pango_layout_iter_get_run_extents(it, nullptr, &logical);
      pango_layout_iter_get_line_extents(it, nullptr, &lineLogical);
      runs.push_back(GlyphRun{run, logical.x / kScale, pango_layout_iter_get_baseline(it) / kScale,
                              lineLogical.y / kScale, logical.width / kScale,
                              lineLogical.height / kScale, attributesFor(run->item->offset)});
      more = pango_layout_iter_next_run(it);
    } else {
      ++line;
      more = pango_layout_iter_next_run(it);
    }
  }
  pango_layout_iter_free(it);

  const double canvasLineWidth = canvas.lineWidth();
  const Color defaultColor = defaultColor_;
  auto fillColorOf = [&](const TextAttributes& a) {
    // The option's colour overrides the run's, which overrides the default colour.
    return options.fillColor ? *options.fillColor : a.foregroundColor.value_or(defaultColor);
  };
  auto modeOf = [&](const TextAttributes& a) {
    // Any mode other than Fill in the options applies to every run; otherwise a positive stroke
    // width strokes only and a negative one strokes then fills.
    if (options.mode != TextDrawMode::Fill)
      return options.mode;
    if (a.strokeWidth > 0)
      return TextDrawMode::Stroke;
    if (a.strokeWidth < 0)
      return TextDrawMode::StrokeThenFill;
    return TextDrawMode::Fill;
  };

  auto strokeWidthOf = [&](const TextAttributes& a) {
    // The option's width, then the run's width without its sign, then the canvas line width.
    return options.strokeWidth  ? *options.strokeWidth
           : a.strokeWidth != 0 ? std::abs(a.strokeWidth)
                                : canvasLineWidth;
  };
  auto strokeColorOf = [&](const TextAttributes& a) {
    return options.strokeColor ? *options.strokeColor : a.strokeColor.value_or(fillColorOf(a));
  };

  // Draws only the runs whose having a shadow matches `shadowed`, in layers: backgrounds, outlines
  // and strokes, fills with decorations, then FillThenStroke strokes on top.
  auto paint = [&](cairo_t* cr, bool shadowed) {
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    auto selected = [&](const GlyphRun& r) { return r.attributes->shadow.has_value() == shadowed; };
    // Backgrounds under everything.
    for (const GlyphRun& r : runs) {
      if (!selected(r) || !r.attributes->backgroundColor)
        continue;
      setColor(cr, *r.attributes->backgroundColor);
      cairo_rectangle(cr, r.x, r.top, r.width, r.lineHeight);
      cairo_fill(cr);
    }
    auto strokeRun = [&](const GlyphRun& r) {
      const TextAttributes& a = *r.attributes;
      // Attachments are never stroked, and a width of zero or less draws nothing.
      if (a.attachment)
        return;
      const double width = strokeWidthOf(a);
      if (width <= 0)
        return;
      const Color color = strokeColorOf(a);
      cairo_new_path(cr);
      cairo_move_to(cr, r.x, r.baseline);
      pango_cairo_glyph_string_path(cr, r.item->item->analysis.font, r.item->glyphs);
      setColor(cr, color);
      cairo_set_line_width(cr, width);
      cairo_stroke(cr);
    };
    auto fillRun = [&](const GlyphRun& r) {
      const TextAttributes& a = *r.attributes;
      const Color color = fillColorOf(a);
      if (a.attachment) {
        const TextAttachment& att = *a.attachment;
        if (!att.image)
          return;
        Rect b = att.bounds;
        if (b.isEmpty())
          b = Rect{0, 0, att.image->size().width, att.image->size().height};
        cairo_save(cr);
        // Mirrors the shape rectangle made in laidOut(), so the image fills the box the line left
        // for it.
        const Rect dst{r.x + b.x(), r.baseline - b.y() - b.height(), b.width(), b.height()};
        cairo_new_path(cr);
        cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
        cairo_clip(cr);
        cairo_translate(cr, dst.x(), dst.y());
        // Scales the image's pixel size to its bounds in points.
        cairo_scale(cr, dst.width() / att.image->pixelWidth(),
                    dst.height() / att.image->pixelHeight());
        cairo_set_source_surface(cr, att.image->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
      }
      setColor(cr, color);
      cairo_new_path(cr);
      cairo_move_to(cr, r.x, r.baseline);
      pango_cairo_show_glyph_string(cr, r.item->item->analysis.font, r.item->glyphs);
    };
    auto decorate = [&](const GlyphRun& r) {
      const TextAttributes& a = *r.attributes;
      if (a.underline == UnderlineStyle::None && !a.strikethrough)
        return;
      const FontPtr font = a.font ? a.font : (defaultFont_ ? defaultFont_ : Font::systemFont(12));
      const Color color = a.underlineColor.value_or(fillColorOf(a));
      setColor(cr, color);
      // At least a eighteenth of the point size: an 18-point font with thinner metrics gets 1
      // point; Thick doubles it.
      double thickness = std::max(font->underlineThickness(), font->pointSize() / 18);
      if (a.underline == UnderlineStyle::Thick)
        thickness *= 2;
      if (a.underline != UnderlineStyle::None) {
        // The underline sits at least one thickness below the baseline; Double adds a second bar
        // two thicknesses lower.
        const double y = r.baseline + std::max(font->underlinePosition(), thickness);
        cairo_rectangle(cr, r.x, y, r.width, thickness);
        if (a.underline == UnderlineStyle::Double)
          cairo_rectangle(cr, r.x, y + thickness * 2, r.width, thickness);
        cairo_fill(cr);
      }
      if (a.strikethrough) {
        // Strikethrough is centred half the x-height above the baseline.
        cairo_rectangle(cr, r.x, r.baseline - font->xHeight() / 2 - thickness / 2, r.width,
                        thickness);
        cairo_fill(cr);
      }
    };
    // An outline under the fill only shows its outer half, which is the glyphs' coverage
    // widened by half the line width. Widening the (cached) glyph coverage is two orders of
    // magnitude cheaper than stroking glyph outlines, which matters for the flying comments:
    // dozens of outlined labels are drawn every frame. Wide outlines are stroked for real.
    auto outlineUnderFill = [&](const std::vector<const GlyphRun*>& group, Color color,
                                double width) {
      cairo_matrix_t ctm;
      cairo_get_matrix(cr, &ctm);
      // The radius is in device pixels, which is what the mask is widened in.
      const double radius = width / 2 * DeviceSpace::scale(cr);
      Rect area;
      for (const GlyphRun* r : group)
        area = area.unionWith({r->x, r->top, r->width, r->lineHeight});
      // The group's area grown by the width, in device pixels, cut to the clip grown by the radius
      // and two pixels, then rounded out to whole pixels.
      const Rect box =
          DeviceSpace::bounds(cr, area.insetBy(-width, -width))
              .intersection(DeviceSpace::clipBounds(cr).insetBy(-radius - 2, -radius - 2))
              .integral();
      // Empty boxes and boxes over 8192 pixels a side draw no outline.
      if (box.isEmpty() || box.width() > 8192 || box.height() > 8192)
        return;
      const double bx0 = box.x(), by0 = box.y();
      const int w = static_cast<int>(box.width()), h = static_cast<int>(box.height());
      auto maskWith = [&](cairo_surface_t* widened) {
        cairo_save(cr);
        // The box is in device coordinates, so the mask is placed with the identity matrix.
        cairo_identity_matrix(cr);
        setColor(cr, color);
        cairo_mask_surface(cr, widened, bx0, by0);
        cairo_restore(cr);
      };
      const std::array<double, 13> key{ctm.xx,
                                       ctm.yx,
                                       ctm.xy,
                                       ctm.yy,
                                       ctm.x0,
                                       ctm.y0,
                                       bx0,
                                       by0,
                                       box.width(),
                                       box.height(),
                                       radius,
                                       static_cast<double>(group.front() - runs.data()),
                                       static_cast<double>(group.size())};
      // A hit skips rendering and widening entirely.
      for (const Impl::Outline& kept : im.outlines) {
        if (kept.key == key) {
          maskWith(kept.mask);
          return;
        }
      }
      cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      cairo_surface_t* widened = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      if (cairo_surface_status(coverage) == CAIRO_STATUS_SUCCESS &&
          cairo_surface_status(widened) == CAIRO_STATUS_SUCCESS) {
        cairo_t* m = cairo_create(coverage);
        // Renders the glyphs with the current transform, moved so the box's corner lands at the
        // surface origin.
        cairo_translate(m, -bx0, -by0);
        cairo_transform(m, &ctm);
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        for (const GlyphRun* r : group) {
          cairo_move_to(m, r->x, r->baseline);
          pango_cairo_show_glyph_string(m, r->item->item->analysis.font, r->item->glyphs);
        }
        cairo_destroy(m);
        // Flushed before their bytes are read or written directly.
        cairo_surface_flush(coverage);
        cairo_surface_flush(widened);
        const int stride = cairo_image_surface_get_stride(coverage);
        // The widened surface starts as a copy of the coverage, which dilate() then raises pixel
        // by pixel.
        std::memcpy(cairo_image_surface_get_data(widened), cairo_image_surface_get_data(coverage),
                    static_cast<size_t>(stride) * h);
        dilate(cairo_image_surface_get_data(coverage), cairo_image_surface_get_data(widened), w, h,
               stride, radius);
        // Tells Cairo the bytes were written outside it.
        cairo_surface_mark_dirty(widened);
        ++tOutlinesWidened;
        maskWith(widened);
        if (im.outlines.size() >= Impl::kKeptOutlines) {
          cairo_surface_destroy(im.outlines.front().mask);
          im.outlines.erase(im.outlines.begin());
        }
        im.outlines.push_back({key, cairo_surface_reference(widened)});
      }
      cairo_surface_destroy(coverage);
      cairo_surface_destroy(widened);
    };
    // Qualifying runs that share a colour and width share one mask; a change of either flushes the
    // group.
    std::vector<const GlyphRun*> pending;
    Color pendingColor;
    double pendingWidth = 0;
    auto flush = [&] {
      if (!pending.empty())
        outlineUnderFill(pending, pendingColor, pendingWidth);
      pending.clear();
    };
    for (const GlyphRun& r : runs) {
      const TextDrawMode m = modeOf(*r.attributes);
      if (!selected(r) || (m != TextDrawMode::Stroke && m != TextDrawMode::StrokeThenFill))
        continue;
      const double width = strokeWidthOf(*r.attributes);
      const double radius = width / 2 * DeviceSpace::scale(cr);
      // Attachments, zero widths and radii above 6 device pixels are stroked as outlines instead.
      if (m == TextDrawMode::StrokeThenFill && !r.attributes->attachment && width > 0 &&
          radius <= 6) {
        const Color color = strokeColorOf(*r.attributes);
        if (!pending.empty() && (!(color == pendingColor) || width != pendingWidth))
          flush();
        pendingColor = color;
        pendingWidth = width;
        pending.push_back(&r);
      } else {
        strokeRun(r);
      }
    }
    flush();
    for (const GlyphRun& r : runs) {
      if (!selected(r))
        continue;
      const TextDrawMode m = modeOf(*r.attributes);
      // Stroke-only runs skip the fill, except attachments, which are always drawn; decorations go
      // on every selected run.
      if (m != TextDrawMode::Stroke || r.attributes->attachment)
        fillRun(r);
      decorate(r);
    }
    for (const GlyphRun& r : runs) {
      if (selected(r) && modeOf(*r.attributes) == TextDrawMode::FillThenStroke)
        strokeRun(r);
    }
    cairo_restore(cr);
  };

  // Where the drawing can land: the laid-out lines, grown by the widest outline and by the
  // attachments, which may stand out of their line.
  Rect inkBounds{origin, im.size};
  // Grown by the widest outline from options, canvas and runs, so strokes are not clipped.
  double outline = std::max(0.0, options.strokeWidth.value_or(canvasLineWidth));
  for (const GlyphRun& r : runs) {
    outline = std::max(outline, std::abs(r.attributes->strokeWidth));
    inkBounds = inkBounds.unionWith(
        {origin.x + r.x, origin.y + r.top, std::max(r.width, 0.0), r.lineHeight});
    if (r.attributes->attachment) {
      const TextAttachment& att = *r.attributes->attachment;
      Rect b = att.bounds;
      if (b.isEmpty() && att.image)
        b = Rect{0, 0, att.image->size().width, att.image->size().height};
      inkBounds =
          inkBounds.unionWith({origin.x + r.x + b.x(), origin.y + r.baseline - b.y() - b.height(),
                               b.width(), b.height()});
    }
  }
  // Glyphs may overhang their logical boxes (italics, accents) by a fraction of the size.
  inkBounds = inkBounds.insetBy(-(outline + 8), -(outline + 8));

  canvas.save();
  // A single clipped line is cut at clipWidth.
  if (im.clipWidth > 0)
    canvas.clipToRect({origin.x, origin.y, im.clipWidth, im.size.height});
  bool anyPlain = false;
  std::vector<Shadow> shadows;
  // Notes whether any run lacks a shadow and collects each distinct shadow once.
  for (const GlyphRun& r : runs) {
    if (!r.attributes->shadow) {
      anyPlain = true;
    } else if (std::find(shadows.begin(), shadows.end(), *r.attributes->shadow) == shadows.end()) {
      shadows.push_back(*r.attributes->shadow);
    }
  }
  if (!shadows.empty()) {
    // Runs with a shadow of their own: the first one's shadow serves them all (texts mix
    // shadows rarely), drawn under the plain runs.
    canvas.save();
    canvas.setShadow(shadows.front());
    // Shadowed runs are drawn first, so the plain runs land on top of them.
    canvas.drawWithEffects([&](cairo_t* cr) { paint(cr, true); }, inkBounds);
    canvas.restore();
  }
  if (anyPlain)
    canvas.drawWithEffects([&](cairo_t* cr) { paint(cr, false); }, inkBounds);
  canvas.restore();
}

Size TextLayout::measure(const AttributedString& text,
                         Size maxSize,
                         LineBreakMode mode,
                         int maxLines) {
  // A throwaway layout with the default font and colour and the given limits.
  TextLayout layout(text);
  layout.setMaxSize(maxSize);
  layout.setLineBreakMode(mode);
  layout.setMaxLines(maxLines);
  return layout.size();
}

Size TextLayout::measure(std::string_view utf8,
                         const FontPtr& font,
                         Size maxSize,
                         LineBreakMode mode,
                         int maxLines) {
  TextAttributes attributes;
  attributes.font = font;
  // The whole string becomes one run in `font`.
  return measure(AttributedString(std::string(utf8), attributes), maxSize, mode, maxLines);
}

}  // namespace gfx
