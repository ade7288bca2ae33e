#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The topic watermark burnt into the pushed video: a rounded dark label with the topic and a
// close mark ("live_topic_close") at its right end, laid out in the video's pixel space (the
// factors sx, sy map screen points to video pixels; see videoScale()).
//
// The rooms build it with watermarkForTopic(), hand it to the video core, drag it with
// dragPoint() and test taps with tapTarget(). A long topic grows the watermark with its text up
// to the video's width; beyond that the text ends in an ellipsis, so the close mark always
// stays inside the picture.
class ZunoTopicView : public ui::View {
 public:
  struct VideoScale {
    double sx = 1;
    double sy = 1;
    gfx::Size videoSize;
  };
  // The pushed video size from the settings (480×860 for scene type 200, 720×1280 otherwise,
  // swapped in landscape) over the main screen's size in points.
  static VideoScale videoScale();
  // The factors for a picture of `videoSize` over the main screen.
  static VideoScale videoScaleFor(gfx::Size videoSize);

  // The view laid out for `topic` in a frame; the background and text only when built with a
  // topic (an archived one has neither).
  ZunoTopicView(const gfx::Rect& frame, const std::string& topic, const VideoScale& scale);
  std::string className() const override { return "ZunoTopicView"; }

  // A watermark for `topic` as a room puts it on the stream: 90 pt from the top, centred on
  // the room view's centre x, corner radius half its height, clipped.
  static std::shared_ptr<ZunoTopicView> watermarkForTopic(const std::string& topic,
                                                          double roomCenterX);
  static std::shared_ptr<ZunoTopicView> watermarkForTopic(const std::string& topic,
                                                          double roomCenterX,
                                                          const VideoScale& scale);
  // The topic text's width in the system font at 12·sx, limited in height.
  static double textWidth(const std::string& topic, double sx, double heightLimit);

  // Where a drag through `point` (room points) puts the watermark's centre, in video pixels:
  // the point held between the close button's bottom (`closeBottom`) plus half the watermark and
  // 56 pt above the screen's bottom minus half, and inside the screen's sides. nullopt when the
  // clamped point is not on the watermark (a drag moves it only while the finger stays on it).
  static std::optional<gfx::Point> dragPoint(const ui::View& watermark,
                                             gfx::Point point,
                                             double closeBottom,
                                             const VideoScale& scale);
  // Where a room's bars leave the watermark room to move, in screen points: the centre stays
  // `top` plus half the watermark below the top, half above `bottomInset` from the bottom, and
  // half inside the left edge and `rightInset` from the right edge. The portrait room's bar lies
  // along the bottom (the form above), the landscape room's along the right edge.
  struct DragLimits {
    double top = 0;
    double bottomInset = 0;
    double rightInset = 0;
  };
  static std::optional<gfx::Point> dragPoint(const ui::View& watermark,
                                             gfx::Point point,
                                             const DragLimits& limits,
                                             const VideoScale& scale);
  enum class TapTarget { Close, Body, Outside };
  // What a tap at `point` (room points) hits of `watermark`.
  static TapTarget tapTarget(const ZunoTopicView& watermark,
                             gfx::Point point,
                             const VideoScale& scale);

  const std::string& topicStr() const { return topicStr_; }
  std::shared_ptr<ui::Label> textLabel() const { return textLabel_; }
  std::shared_ptr<ui::ImageView> closeImageView() const { return closeImageView_; }

 private:
  std::string topicStr_;
  std::shared_ptr<ui::Label> textLabel_;
  std::shared_ptr<ui::ImageView> closeImageView_;
};
