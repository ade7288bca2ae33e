#pragma once

#include "danmaku/ZunoDanmakuAnimation.h"

// Mode 4: centred, placed by the offset from the bottom; like the top comment it only changes
// its opacity, which keeps it in place for the length of the animation.
class ZunoDanmakuAnimation_Bottom : public ZunoDanmakuAnimation {
 public:
  static const ZunoDanmakuAnimation_Bottom& shared();

  void prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                               const gfx::Rect& canvasRect,
                               int64_t offset) const override;
  void doDanmakuAnimation(ZunoDanmakuLabel& label,
                          const gfx::Rect& canvasRect,
                          int64_t offset) const override;
};
