#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "danmaku/ZunoDanmakuLabel.h"
#include "platform/gfx/Font.h"

class ZunoDanmaku;

// Makes the overlay's comment labels and keeps their fonts.
//
// The comment font is the face "SimHei" when one is installed, else the system font; on a phone
// its size is cut to 0.7 of what is asked. Fonts are kept by size in a small process-wide cache
// that starts over when full, so no stream of odd sizes can grow it.
//
// Main thread only.
class ZunoViewDanmaku {
 public:
  static constexpr const char* kDanmakuFontName = "SimHei";
  static constexpr size_t kFontCacheLimit = 32;
  // Point sizes a label may be drawn at, whatever the server's size and the settings' factor
  // make of it: below one point there is nothing to draw. The top is a memory bound, not a
  // drawing limit: each comment is drawn once into a bitmap, and one character at 1,024 points
  // already takes about 19 MB at scale 2 (at 5,000 points about 450 MB), with several
  // comments on screen at once. A comment whose bitmap cannot be made at all, however large its
  // points, is refused by its whole size (ZunoDanmakuLabel::setDanmaku).
  static constexpr int64_t kMinFontSize = 1;
  static constexpr int64_t kMaxFontSize = 1024;

  // A label showing the comment, with a clear background and no user interaction; null when
  // the label does not take it (see ZunoDanmakuLabel::setDanmaku, which is given `ahead`).
  static std::shared_ptr<ZunoDanmakuLabel> labelWithDanmaku(
      std::shared_ptr<ZunoDanmaku> danmaku,
      ZunoDanmakuLabel::Measurement* ahead = nullptr);
  // The same, for a comment the label takes as ZunoDanmakuLabel::fit found it; never null.
  static std::shared_ptr<ZunoDanmakuLabel> labelWithDanmaku(std::shared_ptr<ZunoDanmaku> danmaku,
                                                            const ZunoDanmakuLabel::Fit& fit);

  static gfx::FontPtr getDanmakuFont(int64_t size);
  static size_t fontCacheCount();
};
