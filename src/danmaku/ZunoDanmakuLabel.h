#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

class ZunoDanmaku;
class ZunoDanmakuAnimationBase;
class ZunoDanmakuTunnel;

// One comment on the overlay: a transparent view that draws the comment's text outlined (the
// outline first, the fill over it) in the comment's colours, and that knows through its mode's
// animation how it enters, moves and how long it holds its lane.
//
// A label takes one comment (setDanmaku), is animated once and retired; it is not reused. The
// outlined text is rendered into a bitmap the first time the label is drawn at a scale and
// composited from then on, so a busy overlay costs one image copy per label and frame.
//
// Main thread only.
class ZunoDanmakuLabel : public ui::View {
 public:
  // Longest text shown, in UTF-16 units; a longer one is cut there, never inside a character.
  static constexpr size_t kMaxTextLength = 50;
  // Fixed comments animate from this opacity to 1, which keeps them still for the animation.
  static constexpr double kFixedStartAlpha = 0.999999;

  // A comment's text cut and laid out in the comment font that the settings give at the time:
  // the costly part of taking the comment, which can be done while the comment waits so that
  // the frame that shows it need not lay text out.
  struct Measurement {
    // The size asked of the font cache (before the phone's cut); the measurement serves while
    // the settings still give this size.
    int64_t fontSize = 0;
    std::string text;
    gfx::FontPtr font;
    // Made with the measurement and handed to the label (see layout_).
    std::unique_ptr<gfx::TextLayout> layout;
    gfx::Size size;
  };

  ZunoDanmakuLabel();
  std::string className() const override { return "ZunoDanmakuLabel"; }

  // What setDanmaku would measure of the comment with the settings of now; none when no label
  // would take it at any size (a mode without an animation, a text that is not UTF-8) or the
  // settings give no size.
  static std::optional<Measurement> measure(const ZunoDanmaku& danmaku);

  // What a label would be for a comment, found without making the label.
  struct Fit {
    const ZunoDanmakuAnimationBase* animation = nullptr;
    // `ahead`, or the one made anew into `fresh` (see fit()).
    Measurement* measurement = nullptr;
    double strokeSize = 0;
    gfx::Size frameSize;
  };

  // What setDanmaku would make of the comment; none when it would refuse it. `ahead`, when
  // given, is the comment's measurement made earlier; it is used when its font size is still
  // the one the settings give, else the text is measured anew into `fresh`.
  static std::optional<Fit> fit(const ZunoDanmaku& danmaku,
                                Measurement* ahead,
                                std::optional<Measurement>& fresh);

  // Takes the comment: answers false, and shows nothing, for a mode without an animation, a
  // text that cannot be laid out (not UTF-8, or nothing to draw) or one too large for a bitmap
  // at the screen's scale (gfx::ImageContext::canHold). The frame becomes the text's
  // size plus the stroke size on every side and one point, at origin (0, 0).
  // `ahead` is as for fit(); the measurement used is emptied.
  bool setDanmaku(std::shared_ptr<ZunoDanmaku> danmaku, Measurement* ahead = nullptr);
  // Takes the comment as fit() found it (for this comment, with the settings of now).
  void setDanmaku(std::shared_ptr<ZunoDanmaku> danmaku, const Fit& fit);

  const std::shared_ptr<ZunoDanmaku>& danmakuObj() const { return danmakuObj_; }
  const ZunoDanmakuAnimationBase* animationClass() const { return animationClass_; }
  const std::string& text() const { return text_; }
  const gfx::FontPtr& font() const { return font_; }
  gfx::Color textColor() const { return textColor_; }
  gfx::Color strokeColor() const { return strokeColor_; }
  bool hasBorder() const { return hasBorder_; }
  void setHasBorder(bool hasBorder);

  // The allocator holding the label's rows, set by the overlay.
  const std::shared_ptr<ZunoDanmakuTunnel>& tunnel() const { return tunnel_; }
  void setTunnel(std::shared_ptr<ZunoDanmakuTunnel> tunnel) { tunnel_ = std::move(tunnel); }

  // Forwarded to the mode's animation.
  double blockTunnelDuration(const gfx::Rect& canvasRect) const;
  double laneReachDuration(const gfx::Rect& canvasRect) const;
  double laneLeaveDuration(const gfx::Rect& canvasRect) const;
  void prepareDanmakuAnimation(const gfx::Rect& canvasRect, int64_t offset);
  void doDanmakuAnimation(const gfx::Rect& canvasRect, int64_t offset);

  // Moves the frame's origin, keeping its size.
  void moveTo(gfx::Point origin);

  void draw(gfx::Canvas& canvas) override;

 private:
  // The size the comment's font is asked for with the settings of now; none when they give no
  // number.
  static std::optional<int64_t> fontSizeFor(const ZunoDanmaku& danmaku);
  gfx::ImagePtr renderedText(double scale);

  std::shared_ptr<ZunoDanmaku> danmakuObj_;
  const ZunoDanmakuAnimationBase* animationClass_ = nullptr;
  std::string text_;
  gfx::Color textColor_;
  gfx::Color strokeColor_;
  gfx::FontPtr font_;
  bool hasBorder_ = false;
  double strokeSize_ = 0;
  std::shared_ptr<ZunoDanmakuTunnel> tunnel_;
  // The layout that measured the text, kept to draw it once. Held apart so that a label stays
  // below glibc's large-request size (about 1 KB): the first large request after many small
  // frees merges them all first, and a frame's labels come right after the thousands of small
  // frees of a flood's comments.
  std::unique_ptr<gfx::TextLayout> layout_;
  gfx::ImagePtr rendered_;
  double renderedScale_ = 0;
};
