#pragma once

#include "danmaku/ZunoDanmakuAnimation.h"

// Mode 5: centred, placed by the offset from the top; it only changes its opacity from 0.999999
// to 1, which keeps it in place for the length of the animation.
class ZunoDanmakuAnimation_Top : public ZunoDanmakuAnimation {
 public:
  static const ZunoDanmakuAnimation_Top& shared();

  void prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                               const gfx::Rect& canvasRect,
                               int64_t offset) const override;
  void doDanmakuAnimation(ZunoDanmakuLabel& label,
                          const gfx::Rect& canvasRect,
                          int64_t offset) const override;
};
