#pragma once

#include "danmaku/ZunoDanmakuAnimationBase.h"

// The animation every mode starts from: the lane is held for the whole animation (the loaded
// speed) and the label neither moves nor changes.
class ZunoDanmakuAnimation : public ZunoDanmakuAnimationBase {
 public:
  static const ZunoDanmakuAnimation& shared();

  double blockTunnelDuration(const gfx::Size& labelSize,
                             const gfx::Rect& canvasRect) const override;
  void prepareDanmakuAnimation(ZunoDanmakuLabel& label,
                               const gfx::Rect& canvasRect,
                               int64_t offset) const override;
  void doDanmakuAnimation(ZunoDanmakuLabel& label,
                          const gfx::Rect& canvasRect,
                          int64_t offset) const override;
};
