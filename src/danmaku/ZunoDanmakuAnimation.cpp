/*
 * The default behaviour every mode inherits: the lane is held for the loaded speed whatever the
 * label's size, and both animation steps leave the label where it was placed.
 */
#include "danmaku/ZunoDanmakuAnimation.h"

#include "danmaku/ZunoDanmaku.h"

const ZunoDanmakuAnimation& ZunoDanmakuAnimation::shared() {
  static const ZunoDanmakuAnimation animation;
  return animation;
}

double ZunoDanmakuAnimation::blockTunnelDuration(const gfx::Size&, const gfx::Rect&) const {
  return ZunoDanmaku::loadedConfig().speed;
}

void ZunoDanmakuAnimation::prepareDanmakuAnimation(ZunoDanmakuLabel&,
                                                   const gfx::Rect&,
                                                   int64_t) const {}

void ZunoDanmakuAnimation::doDanmakuAnimation(ZunoDanmakuLabel&, const gfx::Rect&, int64_t) const {}
