#pragma once

#include "danmaku/ZunoDanmakuAnimation.h"

// Mode 1: enters at the right edge and crosses to beyond the left edge in one animation.
class ZunoDanmakuAnimation_FlyToLeft : public ZunoDanmakuAnimation {
 public:
  static const ZunoDanmakuAnimation_FlyToLeft& shared();

  // Long enough for the label to clear its own width, plus half a second: a scrolling label
  // frees its lane for the next one as soon as its tail is in, never later than the animation.
  double blockTunnelDuration(const gfx::Size& labelSize,
                             const gfx::Rect& canvasRect) const override;
  // The label crosses W + w points in the loaded speed: its head reaches the far edge after
  // W of them, its tail after all of them.
  double laneReachDuration(const gfx::Size& labelSize, const gfx::Rect& canvasRect) const override;
  double laneLeaveDuration(const gfx::Size& labelSize, const gfx::Rect& canvasRect) const override;
  void prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                               const gfx::Rect& canvasRect,
                               int64_t offset) const override;
  void doDanmakuAnimation(ZunoDanmakuLabel& label,
                          const gfx::Rect& canvasRect,
                          int64_t offset) const override;
};
