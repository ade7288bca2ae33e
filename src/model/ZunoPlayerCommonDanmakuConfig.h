/*
 * Declares the comment display settings as a concrete settings class with one shared instance.
 * Each accessor forwards to the base's typed get or set, using a fixed key equal to its property
 * name, and the setters write only on change. The three counts and the position are unsigned in
 * the interface but held as 64-bit signed values, so their accessors cast on the way in and out.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "model/ZunoPlayerBaseConfig.h"

// The persisted comment display settings, kept in the suite "ZunoPlayerCommonDanmakuConfigName".
class ZunoPlayerCommonDanmakuConfig : public ZunoPlayerBaseConfig {
 public:
  // Made and initialised on the first call; every later call returns the same object.
  static ZunoPlayerCommonDanmakuConfig& sharedConfig();

  // Where the default speed learns the longer side of the main screen, in points; the app wires
  // it to the screen. 667 (a 4.7-inch phone) when unset.
  static void setScreenLongerSideSource(std::function<double()> source);

  std::optional<std::string> configName() const override;
  // Recomputed on each read of an unset key, so a screen source set after startup still changes
  // the default speed of a never-set value.
  base::Value::Dictionary defaultConfig() const override;
  std::vector<Property> declaredProperties() const override;
  // Names the class in description() and so in init's error text.
  std::string className() const override { return "ZunoPlayerCommonDanmakuConfig"; }

  bool hideDanmaku() const { return getBoolByKey("hideDanmaku"); }
  void setHideDanmaku(bool value) { setBoolWithKey("hideDanmaku", value); }
  // A value above the signed range is stored as a negative number and reads back unchanged:
  // setDanmakuPosition(UINT64_MAX) stores -1 and reads back UINT64_MAX.
  uint64_t danmakuPosition() const {
    return static_cast<uint64_t>(getLonglongByKey("danmakuPosition"));
  }
  void setDanmakuPosition(uint64_t value) {
    setLonglongWithKey("danmakuPosition", static_cast<int64_t>(value));
  }
  uint64_t maxVisibleDanmaku() const {
    return static_cast<uint64_t>(getLonglongByKey("maxVisibleDanmaku"));
  }
  void setMaxVisibleDanmaku(uint64_t value) {
    setLonglongWithKey("maxVisibleDanmaku", static_cast<int64_t>(value));
  }
  uint64_t maxFlyDanmakuPerFiring() const {
    return static_cast<uint64_t>(getLonglongByKey("maxFlyDanmakuPerFiring"));
  }
  void setMaxFlyDanmakuPerFiring(uint64_t value) {
    setLonglongWithKey("maxFlyDanmakuPerFiring", static_cast<int64_t>(value));
  }
  // Reads 6.0 or 7.5, by screen size, until a value is set.
  double danmakuSpeed() const { return getDoubleByKey("danmakuSpeed"); }
  void setDanmakuSpeed(double value) { setDoubleWithKey("danmakuSpeed", value); }
  double danmakuAlpha() const { return getDoubleByKey("danmakuAlpha"); }
  void setDanmakuAlpha(double value) { setDoubleWithKey("danmakuAlpha", value); }
  double danmakuStrokeSize() const { return getDoubleByKey("danmakuStrokeSize"); }
  void setDanmakuStrokeSize(double value) { setDoubleWithKey("danmakuStrokeSize", value); }
  double danmakuFontSize() const { return getDoubleByKey("danmakuFontSize"); }
  void setDanmakuFontSize(double value) { setDoubleWithKey("danmakuFontSize", value); }
};
