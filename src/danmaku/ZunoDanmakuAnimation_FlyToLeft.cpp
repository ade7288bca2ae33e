/*
 * Moves a mode-1 label from just past the right edge to just past the left edge in one linear
 * animation of the loaded speed, and derives from that speed when the lane frees, when the head
 * arrives and when the tail leaves.
 */
#include "danmaku/ZunoDanmakuAnimation_FlyToLeft.h"

#include <algorithm>

#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuLabel.h"

const ZunoDanmakuAnimation_FlyToLeft& ZunoDanmakuAnimation_FlyToLeft::shared() {
  static const ZunoDanmakuAnimation_FlyToLeft animation;
  return animation;
}

double ZunoDanmakuAnimation_FlyToLeft::blockTunnelDuration(const gfx::Size& labelSize,
                                                           const gfx::Rect& canvasRect) const {
  const double speed = ZunoDanmaku::loadedConfig().speed;
  const double w = labelSize.width;
  // With speed 7.5, W 300 and w 100: 7.5 x 100 / 400 + 0.5 = 2.375 seconds, capped at 7.5.
  return std::min(speed * w / (canvasRect.width() + w) + 0.5, speed);
}

double ZunoDanmakuAnimation_FlyToLeft::laneReachDuration(const gfx::Size& labelSize,
                                                         const gfx::Rect& canvasRect) const {
  const double w = labelSize.width;
  const double travel = canvasRect.width() + w;
  // Same numbers: 7.5 x 300 / 400 = 5.625 seconds; a zero-width canvas and label give 0 instead of
  // dividing by zero.
  return travel > 0 ? ZunoDanmaku::loadedConfig().speed * canvasRect.width() / travel : 0;
}

double ZunoDanmakuAnimation_FlyToLeft::laneLeaveDuration(const gfx::Size&, const gfx::Rect&) const {
  return ZunoDanmaku::loadedConfig().speed;
}

void ZunoDanmakuAnimation_FlyToLeft::prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                                                             const gfx::Rect& canvasRect,
                                                             int64_t offset) const {
  label.moveTo({canvasRect.width(), static_cast<double>(offset)});
}

void ZunoDanmakuAnimation_FlyToLeft::doDanmakuAnimation(ZunoDanmakuLabel& label,
                                                        const gfx::Rect&,
                                                        int64_t offset) const {
  label.moveTo({-label.frame().width(), static_cast<double>(offset)});
}
