#pragma once

#include "danmaku/ZunoDanmakuAnimation_FlyToLeft.h"

// Mode 6: enters at the left edge and crosses to beyond the right edge in one animation; it
// holds its lane as long as a leftward comment does.
class ZunoDanmakuAnimation_FlyToRight : public ZunoDanmakuAnimation_FlyToLeft {
 public:
  static const ZunoDanmakuAnimation_FlyToRight& shared();

  void prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                               const gfx::Rect& canvasRect,
                               int64_t offset) const override;
  void doDanmakuAnimation(ZunoDanmakuLabel& label,
                          const gfx::Rect& canvasRect,
                          int64_t offset) const override;
};
