/*
 * Supplies the comment display settings class: its suite name, its property list with type codes,
 * and defaults built at each call. The default speed depends on the screen's longer side, read
 * from a replaceable source guarded by its own mutex.
 */
#include "model/ZunoPlayerCommonDanmakuConfig.h"

#include <mutex>

#include "platform/base/CheckedMutex.h"

namespace {

// Guards screenSource().
base::CheckedMutex& sourceMutex() {
  static base::CheckedMutex m;
  return m;
}

std::function<double()>& screenSource() {
  static std::function<double()> source;
  return source;
}

// Copies the source under the lock and calls it after the lock is released, so the source runs
// unlocked. When no source is set, 667 is used. Example: a longer side of 480 gives a speed of
// 6.0, and the fallback 667 gives 7.5.
double screenLongerSide() {
  std::function<double()> source;
  {
    std::lock_guard lock(sourceMutex());
    source = screenSource();
  }
  return source ? source() : 667.0;
}

}  // namespace

ZunoPlayerCommonDanmakuConfig& ZunoPlayerCommonDanmakuConfig::sharedConfig() {
  return sharedInstance<ZunoPlayerCommonDanmakuConfig>();
}

void ZunoPlayerCommonDanmakuConfig::setScreenLongerSideSource(std::function<double()> source) {
  std::lock_guard lock(sourceMutex());
  screenSource() = std::move(source);
}

std::optional<std::string> ZunoPlayerCommonDanmakuConfig::configName() const {
  return "ZunoPlayerCommonDanmakuConfigName";
}

base::Value::Dictionary ZunoPlayerCommonDanmakuConfig::defaultConfig() const {
  // Built at each call: the speed depends on the screen, which a short phone makes faster.
  return {
      {"hideDanmaku", base::Value(false)},
      {"danmakuPosition", base::Value(0)},
      {"maxVisibleDanmaku", base::Value(80)},
      {"maxFlyDanmakuPerFiring", base::Value(2)},
      {"danmakuSpeed", base::Value(screenLongerSide() < 568.0 ? 6.0 : 7.5)},
      {"danmakuAlpha", base::Value(0.8)},
      {"danmakuStrokeSize", base::Value(2.0)},
      {"danmakuFontSize", base::Value(1.0)},
  };
}

std::vector<ZunoPlayerBaseConfig::Property> ZunoPlayerCommonDanmakuConfig::declaredProperties()
    const {
  // 'Q' properties are held as 64-bit signed integers, 'd' as doubles and 'B' as bools. Each name
  // is also the key under which its default is looked up in defaultConfig().
  return {
      {"hideDanmaku", 'B'},       {"danmakuPosition", 'Q'},
      {"maxVisibleDanmaku", 'Q'}, {"maxFlyDanmakuPerFiring", 'Q'},
      {"danmakuSpeed", 'd'},      {"danmakuAlpha", 'd'},
      {"danmakuStrokeSize", 'd'}, {"danmakuFontSize", 'd'},
  };
}
