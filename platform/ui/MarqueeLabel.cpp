#include "platform/ui/MarqueeLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/DisplayLink.h"

namespace ui {

namespace {

// Each faded end is drawn as this many bands, each a step more transparent than the one
// inside it: fine enough that no step shows at the sizes labels have.
constexpr int kFadeBands = 12;

}  // namespace

MarqueeLabel::MarqueeLabel(const gfx::Rect& frame) : View(frame), font_(gfx::Font::systemFont(17)) {
  setUserInteractionEnabled(false);
  setBackgroundColor(std::nullopt);
  setClipsToBounds(true);
  start_ = base::Clock::current().monotonic();
}

MarqueeLabel::~MarqueeLabel() {
  if (link_)
    link_->invalidate();
}

void MarqueeLabel::setText(std::string text) {
  BASE_DCHECK_MAIN_THREAD();
  if (text == text_)
    return;
  text_ = std::move(text);
  shown_ = gfx::TextLayout::boundedText(gfx::AttributedString(text_), kMaxCharacters).string();
  restart();
}

void MarqueeLabel::setFont(gfx::FontPtr font) {
  BASE_DCHECK_MAIN_THREAD();
  font_ = font ? std::move(font) : gfx::Font::systemFont(17);
  restart();
}

void MarqueeLabel::setTextColor(gfx::Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void MarqueeLabel::setTextAlignment(gfx::TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void MarqueeLabel::setScrollDuration(double seconds) {
  scrollDuration_ = seconds;
  restart();
}

void MarqueeLabel::setFadeLength(double points) {
  fadeLength_ = std::max(0.0, points);
  setNeedsDisplay();
}

void MarqueeLabel::setTrailingBuffer(double points) {
  trailingBuffer_ = std::max(0.0, points);
  restart();
}

gfx::AttributedString MarqueeLabel::displayText() const {
  gfx::TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  return gfx::AttributedString(shown_, attributes);
}

double MarqueeLabel::textWidth() const {
  BASE_DCHECK_MAIN_THREAD();
  if (text_.empty())
    return 0;
  return std::ceil(gfx::TextLayout::measure(displayText(), {}, gfx::LineBreakMode::Clip, 1).width);
}

gfx::Size MarqueeLabel::sizeThatFits(gfx::Size) const {
  if (text_.empty())
    return {0, 0};
  const gfx::Size s = gfx::TextLayout::measure(displayText(), {}, gfx::LineBreakMode::Clip, 1);
  return {std::ceil(s.width), std::ceil(s.height)};
}

gfx::Size MarqueeLabel::intrinsicContentSize() const {
  return sizeThatFits({0, 0});
}

bool MarqueeLabel::isScrolling() const {
  return scrollDuration_ > 0 && textWidth() > bounds().width() + 0.5;
}

double MarqueeLabel::scrollOffset() const {
  if (!isScrolling())
    return 0;
  const double cycle = textWidth() + trailingBuffer_;
  const double elapsed = std::max(0.0, base::Clock::current().monotonic() - start_);
  const double phase = std::fmod(elapsed, scrollDuration_) / scrollDuration_;
  return phase * cycle;
}

void MarqueeLabel::restart() {
  start_ = base::Clock::current().monotonic();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
  updateTicking();
}

void MarqueeLabel::layoutSubviews() {
  View::layoutSubviews();
  const double width = bounds().width();
  if (width != laidOutWidth_) {
    laidOutWidth_ = width;
    restart();
  }
}

void MarqueeLabel::didMoveToWindow() {
  View::didMoveToWindow();
  updateTicking();
}

bool MarqueeLabel::canBeSeen() const {
  if (!window())
    return false;
  // The window itself, the top of the tree, counts as seen while hidden: what it holds is drawn.
  for (auto v = std::static_pointer_cast<const View>(shared_from_this()); v->superview();
       v = v->superview()) {
    if (v->isHidden())
      return false;
  }
  return true;
}

void MarqueeLabel::updateTicking() {
  // Only a moving text that can be seen needs frames: a label off screen or under a hidden view
  // (a bar put away while another page shows) costs nothing. Nothing tells a label that a view
  // above it came back into sight, but the window then draws it, and drawing starts the frames
  // again.
  const bool wanted = canBeSeen() && isScrolling();
  if (!wanted) {
    if (link_)
      link_->setPaused(true);
    return;
  }
  if (!link_) {
    std::weak_ptr<MarqueeLabel> weak = std::static_pointer_cast<MarqueeLabel>(shared_from_this());
    link_ = DisplayLink::make([weak](DisplayLink& link) {
      auto self = weak.lock();
      if (!self || !self->canBeSeen()) {
        link.setPaused(true);
        return;
      }
      self->setNeedsDisplay();
    });
  }
  link_->setPaused(false);
}

void MarqueeLabel::draw(gfx::Canvas& canvas) {
  BASE_DCHECK_MAIN_THREAD();
  if (text_.empty())
    return;
  // Drawn: seen again, after a hidden view above it came back.
  if (!link_ || link_->isPaused())
    updateTicking();
  const gfx::Rect b = bounds();
  gfx::TextLayout layout(displayText());
  layout.setDefaultFont(font_);
  layout.setMaxLines(1);
  layout.setLineBreakMode(gfx::LineBreakMode::Clip);
  const gfx::Size size = layout.size();
  const double y = b.y() + std::max(0.0, (b.height() - size.height) / 2);
  const double width = std::ceil(size.width);
  if (!(scrollDuration_ > 0 && width > b.width() + 0.5)) {
    double x = b.x();
    if (alignment_ == gfx::TextAlignment::Center)
      x += (b.width() - width) / 2;
    else if (alignment_ == gfx::TextAlignment::Right)
      x += b.width() - width;
    layout.draw(canvas, {x, y});
    return;
  }
  const double offset = scrollOffset();
  const double cycle = width + trailingBuffer_;
  auto strip = [&] {
    layout.draw(canvas, {b.x() - offset, y});
    layout.draw(canvas, {b.x() - offset + cycle, y});
  };
  const double fade = std::min(fadeLength_, b.width() / 2);
  if (fade <= 0) {
    strip();
    return;
  }
  // The middle at full strength, then each end in bands that grow more transparent outwards.
  canvas.save();
  canvas.clipToRect({b.x() + fade, b.y(), b.width() - 2 * fade, b.height()});
  strip();
  canvas.restore();
  const double band = fade / kFadeBands;
  for (int i = 0; i < kFadeBands; ++i) {
    const double alpha = (i + 0.5) / kFadeBands;
    for (const double x : {b.x() + i * band, b.maxX() - (i + 1) * band}) {
      canvas.save();
      canvas.clipToRect({x, b.y(), band, b.height()});
      canvas.beginTransparencyLayer(alpha);
      strip();
      canvas.endTransparencyLayer();
      canvas.restore();
    }
  }
}

}  // namespace ui
