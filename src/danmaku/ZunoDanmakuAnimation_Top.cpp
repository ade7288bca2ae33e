/*
 * Centres a mode-5 label horizontally at the offset from the top and animates only its alpha to 1,
 * holding it still for the animation.
 */
#include "danmaku/ZunoDanmakuAnimation_Top.h"

#include "danmaku/ZunoDanmakuLabel.h"

const ZunoDanmakuAnimation_Top& ZunoDanmakuAnimation_Top::shared() {
  static const ZunoDanmakuAnimation_Top animation;
  return animation;
}

void ZunoDanmakuAnimation_Top::prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                                                       const gfx::Rect& canvasRect,
                                                       int64_t offset) const {
  label.setAlpha(ZunoDanmakuLabel::kFixedStartAlpha);
  // A 120-point label in a 400-point canvas sits at x 140, with y equal to the offset.
  label.moveTo({(canvasRect.width() - label.frame().width()) / 2, static_cast<double>(offset)});
}

void ZunoDanmakuAnimation_Top::doDanmakuAnimation(ZunoDanmakuLabel& label,
                                                  const gfx::Rect&,
                                                  int64_t) const {
  label.setAlpha(1);
}
