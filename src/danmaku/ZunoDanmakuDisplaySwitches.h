#pragma once

#include <atomic>

// The comment overlay's display switches, one per kind of comment: scrolling (mode 1), top
// (mode 5), bottom (mode 4) and coloured. Off until start-up turns all four on; the overlay
// skips a pending comment whose switch is off.
inline std::atomic<bool> gDanmakuShowScroll{false};
inline std::atomic<bool> gDanmakuShowTop{false};
inline std::atomic<bool> gDanmakuShowBottom{false};
inline std::atomic<bool> gDanmakuShowColored{false};
