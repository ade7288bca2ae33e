/*
 * Mirrors the leftward mode, starting at x = -w and ending at x = W, with the inherited lane
 * durations.
 */
#include "danmaku/ZunoDanmakuAnimation_FlyToRight.h"

#include "danmaku/ZunoDanmakuLabel.h"

const ZunoDanmakuAnimation_FlyToRight& ZunoDanmakuAnimation_FlyToRight::shared() {
  static const ZunoDanmakuAnimation_FlyToRight animation;
  return animation;
}

void ZunoDanmakuAnimation_FlyToRight::prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                                                              const gfx::Rect&,
                                                              int64_t offset) const {
  label.moveTo({-label.frame().width(), static_cast<double>(offset)});
}

void ZunoDanmakuAnimation_FlyToRight::doDanmakuAnimation(ZunoDanmakuLabel& label,
                                                         const gfx::Rect& canvasRect,
                                                         int64_t offset) const {
  // Ending at x = W puts the label's left edge on the right border, so the whole label has left
  // the view.
  label.moveTo({canvasRect.width(), static_cast<double>(offset)});
}
