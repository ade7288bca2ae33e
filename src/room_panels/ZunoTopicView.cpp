/*
 * Builds the topic watermark shown over the video: a dark rounded strip with the topic text, a
 * thin divider and a close picture. Sizes are given in screen points and scaled into video pixels
 * by VideoScale, the ratio of the video size to the main screen's bounds. watermarkForTopic sizes
 * the strip to its text, caps it at the video width and centres it on the room's x. dragPoint
 * keeps a dragged point on screen and converts it. tapTarget splits a tap between the close area
 * and the body.
 */
#include "room_panels/ZunoTopicView.h"

#include <algorithm>

#include "model/ZunoLiveConfig.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Screen.h"

namespace {

// Room geometry the drag is held within.
constexpr double kToolBarHeight = 56;
// The watermark's parts, in points before scaling.
constexpr double kHeight = 31;
// Distance of the strip's top from the video's top, in points before scaling.
constexpr double kTop = 90;
constexpr double kTextLeft = 10;
// Width of the close area at the strip's right end, in points before scaling.
constexpr double kCloseWidth = 31;
// Everything of the watermark that is not text: margins, divider and close mark.
constexpr double kChrome = 52;

}  // namespace

// A person scene uses a 480 × 860 video and any other scene 720 × 1280. A landscape broadcast
// swaps width and height.
ZunoTopicView::VideoScale ZunoTopicView::videoScale() {
  auto& config = ZunoLiveConfig::sharedConfig();
  gfx::Size video =
      config.sceneType() == ZunoSceneType::Person ? gfx::Size{480, 860} : gfx::Size{720, 1280};
  if (!config.isLiveVertical())
    video = {video.height, video.width};
  return videoScaleFor(video);
}

// Each axis is scaled separately: a 720 × 1280 video on a 360 × 640 screen gives sx = sy = 2.
ZunoTopicView::VideoScale ZunoTopicView::videoScaleFor(gfx::Size video) {
  const gfx::Rect screen = ui::Screen::main().bounds();
  return {video.width / screen.width(), video.height / screen.height(), video};
}

// Measures the topic as one clipped line in the 12 pt system font scaled by sx.
double ZunoTopicView::textWidth(const std::string& topic, double sx, double heightLimit) {
  return gfx::TextLayout::measure(topic, gfx::Font::systemFont(12 * sx), {0, heightLimit},
                                  gfx::LineBreakMode::Clip, 1)
      .width;
}

ZunoTopicView::ZunoTopicView(const gfx::Rect& frame,
                             const std::string& topic,
                             const VideoScale& scale)
    : ui::View(frame), topicStr_(topic) {
  const double sx = scale.sx;
  const double sy = scale.sy;
  const double midY = 15.5 * sy;
  if (!topic.empty())
    setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));

  // The text keeps what the frame leaves it, so a topic wider than the video ends in "…".
  const double room = std::max(0.0, frame.width() - kChrome * sx);
  const double w = std::min(textWidth(topic, sx, 20 * sx), room);
  // The label starts 10·sx from the left and is 3·sx wider than the text, so the last glyph is not
  // clipped.
  textLabel_ = std::make_shared<ui::Label>(gfx::Rect{kTextLeft * sx, 0, w + 3 * sx, 15 * sy});
  if (!topic.empty()) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::systemFont(12 * sx);
    attributes.foregroundColor = gfx::Color::whiteColor();
    textLabel_->setAttributedText(gfx::AttributedString(topic, attributes));
  }
  textLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
  // Centring on 15.5·sy puts every part on the middle line of the 31·sy strip.
  textLabel_->setCenter({textLabel_->center().x, midY});
  addSubview(textLabel_);

  // The divider is one sx wide, 5·sx right of the text.
  auto divider = ui::View::make({textLabel_->frame().maxX() + 5 * sx, 0, sx, 17 * sy});
  divider->setBackgroundColor(gfx::Color::whiteColor().withAlpha(0.8));
  divider->setCenter({divider->center().x, midY});
  addSubview(divider);

  closeImageView_ = std::make_shared<ui::ImageView>(gfx::Image::named("live_topic_close"));
  // The close picture fills the strip's right end at the full strip height.
  closeImageView_->setFrame({frame.width() - kCloseWidth * sx, 0, kCloseWidth * sx, kHeight * sy});
  closeImageView_->setCenter({closeImageView_->center().x, midY});
  addSubview(closeImageView_);
}

std::shared_ptr<ZunoTopicView> ZunoTopicView::watermarkForTopic(const std::string& topic,
                                                                double roomCenterX) {
  return watermarkForTopic(topic, roomCenterX, videoScale());
}

std::shared_ptr<ZunoTopicView> ZunoTopicView::watermarkForTopic(const std::string& topic,
                                                                double roomCenterX,
                                                                const VideoScale& scale) {
  // The strip's width is the chrome plus the text, capped at the video width. A 100 px text at sx
  // = 2 gives 204 px on a 720 px video.
  const double w = textWidth(topic, scale.sx, 20);
  const double width = std::min(kChrome * scale.sx + w, scale.videoSize.width);
  // The constructor reads only the frame's width and scales its children itself. The strip's own
  // top and height are scaled right after.
  auto view = std::make_shared<ZunoTopicView>(gfx::Rect{0, kTop, width, kHeight}, topic, scale);
  gfx::Rect frame = view->frame();
  frame.origin.y = kTop * scale.sy;
  frame.size.height = kHeight * scale.sy;
  view->setFrame(frame);
  // The room's centre x is converted from screen points to video pixels.
  view->setCenter({roomCenterX * scale.sx, view->center().y});
  // A radius of half the height gives the strip round ends.
  view->setCornerRadius(view->frame().height() / 2);
  view->setClipsToBounds(true);
  return view;
}

std::optional<gfx::Point> ZunoTopicView::dragPoint(const ui::View& watermark,
                                                   gfx::Point point,
                                                   double closeBottom,
                                                   const VideoScale& scale) {
  // Uses the room's defaults: the top limit is closeBottom, the bottom is held above the 56 pt
  // tool bar, and there is no right inset.
  return dragPoint(watermark, point, DragLimits{closeBottom, kToolBarHeight, 0}, scale);
}

std::optional<gfx::Point> ZunoTopicView::dragPoint(const ui::View& watermark,
                                                   gfx::Point point,
                                                   const DragLimits& limits,
                                                   const VideoScale& scale) {
  const gfx::Rect screen = ui::Screen::main().bounds();
  const gfx::Rect frame = watermark.frame();
  // The watermark's half height and half width, converted back to screen points so the clamping
  // works in the touch's units.
  const double h = frame.height() / 2 / scale.sy;
  const double v = frame.width() / 2 / scale.sx;
  double x = point.x;
  double y = point.y;
  // Keeps the whole strip between the top limit and the bottom inset. On a 640 pt screen with a 56
  // pt inset and h = 15.5, y is capped at 568.5.
  if (y > screen.height() - limits.bottomInset - h)
    y = screen.height() - limits.bottomInset - h;
  else if (y < limits.top + h)
    y = limits.top + h;
  // Keeps the whole strip within the screen's left edge and the right inset.
  if (x - v < 0)
    x = v;
  else if (x + v + limits.rightInset > screen.width())
    x = screen.width() - v - limits.rightInset;
  const gfx::Point q{x * scale.sx, y * scale.sy};
  // Returns a point only if, after clamping and scaling, it still lies inside the watermark's
  // current frame. Otherwise returns nullopt.
  if (!frame.contains(q))
    return std::nullopt;
  return q;
}

ZunoTopicView::TapTarget ZunoTopicView::tapTarget(const ZunoTopicView& watermark,
                                                  gfx::Point point,
                                                  const VideoScale& scale) {
  // The tap is converted from screen points into the watermark's video-pixel coordinates.
  const gfx::Point q{point.x * scale.sx, point.y * scale.sy};
  const gfx::Rect frame = watermark.frame();
  const gfx::Size close = watermark.closeImageView()->frame().size;
  // The close area is the close picture's size laid against the strip's right end and top.
  const gfx::Rect closeArea{frame.maxX() - close.width, frame.y(), close.width, close.height};
  // Close is tested first because its area lies inside the body.
  if (closeArea.contains(q))
    return TapTarget::Close;
  if (frame.contains(q))
    return TapTarget::Body;
  return TapTarget::Outside;
}
