/*
 * Places a mode-4 label centred horizontally and lifted by the offset from the bottom edge, then
 * animates only its alpha to 1.
 */
#include "danmaku/ZunoDanmakuAnimation_Bottom.h"

#include "danmaku/ZunoDanmakuLabel.h"

const ZunoDanmakuAnimation_Bottom& ZunoDanmakuAnimation_Bottom::shared() {
  static const ZunoDanmakuAnimation_Bottom animation;
  return animation;
}

void ZunoDanmakuAnimation_Bottom::prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                                                          const gfx::Rect& canvasRect,
                                                          int64_t offset) const {
  const gfx::Rect frame = label.frame();
  label.setAlpha(ZunoDanmakuLabel::kFixedStartAlpha);
  // A 200-point label of height 30 in a 400x300 canvas with offset 10 lands at x 100, y 300 - 30 -
  // 10 = 260.
  label.moveTo({(canvasRect.width() - frame.width()) / 2,
                canvasRect.height() - frame.height() - static_cast<double>(offset)});
}

void ZunoDanmakuAnimation_Bottom::doDanmakuAnimation(ZunoDanmakuLabel& label,
                                                     const gfx::Rect&,
                                                     int64_t) const {
  label.setAlpha(1);
}
