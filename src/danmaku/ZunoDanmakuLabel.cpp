#include "danmaku/ZunoDanmakuLabel.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuAnimation_Bottom.h"
#include "danmaku/ZunoDanmakuAnimation_FlyToLeft.h"
#include "danmaku/ZunoDanmakuAnimation_FlyToRight.h"
#include "danmaku/ZunoDanmakuAnimation_Top.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "model/ZunoPlayerCommonDanmakuConfig.h"
#include "platform/base/Text.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Screen.h"

namespace {

const ZunoDanmakuAnimationBase* animationForMode(int64_t mode) {
  switch (mode) {
    case 1:
      return &ZunoDanmakuAnimation_FlyToLeft::shared();
    case 4:
      return &ZunoDanmakuAnimation_Bottom::shared();
    case 5:
      return &ZunoDanmakuAnimation_Top::shared();
    case 6:
      return &ZunoDanmakuAnimation_FlyToRight::shared();
    default:
      return nullptr;
  }
}

// glibc's malloc serves a request of at most 1,000 bytes (a chunk under 1,024 bytes with its
// 8-byte header, in steps of 16) from its small bins; a larger one first merges every small
// free chunk (see the label's layout_). std::make_shared puts a label after its control block:
// a table pointer and the two counts.
constexpr size_t kLargestSmallRequest = 1000;
constexpr size_t kControlBlockBytes = sizeof(void*) + 2 * sizeof(int);

}  // namespace

static_assert(kControlBlockBytes + sizeof(ZunoDanmakuLabel) <= kLargestSmallRequest,
              "a flying label made by std::make_shared must stay a small request for malloc");

ZunoDanmakuLabel::ZunoDanmakuLabel() {
  setOpaque(false);
  // It flies over the camera picture: a window moves its picture instead of redrawing it.
  setFloatsOverVideo(true);
}

// static
std::optional<ZunoDanmakuLabel::Measurement> ZunoDanmakuLabel::measure(const ZunoDanmaku& danmaku) {
  if (!animationForMode(danmaku.type()))
    return std::nullopt;
  const std::string& full = danmaku.text();
  // Bytes that are not UTF-8 would be drawn as replacement boxes, not as what was sent.
  if (!base::Text::isValidUtf8(full))
    return std::nullopt;
  const std::optional<int64_t> fontSize = fontSizeFor(danmaku);
  if (!fontSize)
    return std::nullopt;
  Measurement m;
  m.fontSize = *fontSize;
  m.text = base::Text::utf16Length(full) > kMaxTextLength
               ? std::string(base::Text::prefixUtf16(full, kMaxTextLength))
               : full;
  m.font = ZunoViewDanmaku::getDanmakuFont(*fontSize);
  if (m.font) {
    m.layout = std::make_unique<gfx::TextLayout>(m.text, m.font, danmaku.textColor());
    m.size = m.layout->size();
  }
  return m;
}

// static
std::optional<int64_t> ZunoDanmakuLabel::fontSizeFor(const ZunoDanmaku& danmaku) {
  const double factor = ZunoPlayerCommonDanmakuConfig::sharedConfig().danmakuFontSize();
  const double scaled = static_cast<double>(danmaku.windowSize()) * factor;
  // A factor that is not a number gives no size to draw at. A finite size is kept inside the
  // integer range on its way to the font, which draws no larger than its own bound anyway.
  if (!std::isfinite(scaled))
    return std::nullopt;
  return static_cast<int64_t>(std::clamp(scaled, -1e9, 1e9));
}

// static
std::optional<ZunoDanmakuLabel::Fit> ZunoDanmakuLabel::fit(const ZunoDanmaku& danmaku,
                                                           Measurement* ahead,
                                                           std::optional<Measurement>& fresh) {
  const ZunoDanmakuAnimationBase* animation = animationForMode(danmaku.type());
  if (!animation)
    return std::nullopt;
  if (!ahead || !ahead->layout || fontSizeFor(danmaku) != ahead->fontSize) {
    fresh = measure(danmaku);
    if (!fresh)
      return std::nullopt;
    ahead = &*fresh;
  }
  if (!ahead->font)
    return std::nullopt;
  const gfx::Size measured = ahead->size;
  if (!(measured.width > 0) || !(measured.height > 0) || !std::isfinite(measured.width) ||
      !std::isfinite(measured.height))
    return std::nullopt;
  // The label is drawn once into a bitmap at the screen's scale: a comment too large for one
  // (a long text at a large size) could never show, yet would hold a lane.
  const double stroke = ZunoDanmaku::loadedConfig().strokeSize;
  const gfx::Size frameSize{measured.width + 2 * stroke + 1, measured.height + 2 * stroke + 1};
  if (!gfx::ImageContext::canHold(frameSize, ui::Screen::main().scale()))
    return std::nullopt;
  return Fit{animation, ahead, stroke, frameSize};
}

bool ZunoDanmakuLabel::setDanmaku(std::shared_ptr<ZunoDanmaku> danmaku, Measurement* ahead) {
  danmakuObj_ = std::move(danmaku);
  if (!danmakuObj_)
    return false;
  std::optional<Measurement> fresh;
  const std::optional<Fit> found = fit(*danmakuObj_, ahead, fresh);
  if (!found)
    return false;
  setDanmaku(danmakuObj_, *found);
  return true;
}

void ZunoDanmakuLabel::setDanmaku(std::shared_ptr<ZunoDanmaku> danmaku, const Fit& fit) {
  danmakuObj_ = std::move(danmaku);
  Measurement& m = *fit.measurement;
  animationClass_ = fit.animation;
  text_ = std::move(m.text);
  textColor_ = danmakuObj_->textColor();
  strokeColor_ = danmakuObj_->strokeColor();
  hasBorder_ = false;
  font_ = std::move(m.font);
  strokeSize_ = fit.strokeSize;
  layout_ = std::move(m.layout);
  rendered_.reset();
  renderedScale_ = 0;
  setFrame(gfx::Rect({0, 0}, fit.frameSize));
  setNeedsDisplay();
}

void ZunoDanmakuLabel::setHasBorder(bool hasBorder) {
  hasBorder_ = hasBorder;
  rendered_.reset();
  setNeedsDisplay();
}

double ZunoDanmakuLabel::blockTunnelDuration(const gfx::Rect& canvasRect) const {
  return animationClass_ ? animationClass_->blockTunnelDuration(frame().size, canvasRect)
                         : ZunoDanmaku::loadedConfig().speed;
}

double ZunoDanmakuLabel::laneReachDuration(const gfx::Rect& canvasRect) const {
  return animationClass_
             ? animationClass_->laneReachDuration(frame().size, canvasRect)
             : ZunoDanmakuAnimation::shared().laneReachDuration(frame().size, canvasRect);
}

double ZunoDanmakuLabel::laneLeaveDuration(const gfx::Rect& canvasRect) const {
  return animationClass_
             ? animationClass_->laneLeaveDuration(frame().size, canvasRect)
             : ZunoDanmakuAnimation::shared().laneLeaveDuration(frame().size, canvasRect);
}

void ZunoDanmakuLabel::prepareDanmakuAnimation(const gfx::Rect& canvasRect, int64_t offset) {
  if (animationClass_)
    animationClass_->prepareDanmakuAnimation(*this, canvasRect, offset);
}

void ZunoDanmakuLabel::doDanmakuAnimation(const gfx::Rect& canvasRect, int64_t offset) {
  if (animationClass_)
    animationClass_->doDanmakuAnimation(*this, canvasRect, offset);
}

void ZunoDanmakuLabel::moveTo(gfx::Point origin) {
  const gfx::Rect frame = this->frame();
  setFrame({origin.x, origin.y, frame.width(), frame.height()});
}

gfx::ImagePtr ZunoDanmakuLabel::renderedText(double scale) {
  if (rendered_ && renderedScale_ == scale)
    return rendered_;
  if (!layout_)
    layout_ = std::make_unique<gfx::TextLayout>(text_, font_, textColor_);
  const double s = strokeSize_;
  const gfx::Rect area = bounds();
  rendered_ = gfx::ImageContext::draw(area.size, scale, [&](gfx::Canvas& canvas) {
    canvas.setLineWidth(s);
    canvas.setLineJoin(gfx::LineJoin::Round);
    canvas.setBlendMode(gfx::BlendMode::Screen);
    gfx::TextDrawOptions options;
    options.mode = gfx::TextDrawMode::StrokeThenFill;
    options.strokeWidth = s;
    options.strokeColor = strokeColor_;
    options.fillColor = textColor_;
    layout_->draw(canvas, {s, s}, options);
    if (hasBorder_) {
      canvas.setBlendMode(gfx::BlendMode::Normal);
      canvas.setLineWidth(1);
      canvas.setStrokeColor(textColor_);
      canvas.strokeRect({0, 0, area.width(), area.height()});
    }
  });
  renderedScale_ = scale;
  // The bitmap is all that is drawn from now on.
  layout_.reset();
  return rendered_;
}

void ZunoDanmakuLabel::draw(gfx::Canvas& canvas) {
  const gfx::ImagePtr image = renderedText(canvas.scale());
  if (!image)
    return;
  cairo_matrix_t m;
  cairo_get_matrix(canvas.native(), &m);
  const double scale = canvas.scale();
  if (m.xy != 0 || m.yx != 0 || m.xx != scale || m.yy != scale) {
    canvas.drawImage(*image, bounds());
    return;
  }
  // Unscaled and unturned, the bitmap lands pixel for pixel: copy it whole at the nearest
  // pixel, the cheap path of compositing, instead of resampling it.
  const gfx::Rect area = bounds();
  canvas.drawWithEffects(
      [&](cairo_t* cr) {
        double x = area.x(), y = area.y();
        cairo_user_to_device(cr, &x, &y);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, image->surface(), std::round(x), std::round(y));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
      },
      area);
}
