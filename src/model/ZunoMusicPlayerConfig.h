#pragma once

#include <cstdint>

#include "model/ZunoPlayerBaseConfig.h"

// The persisted play mode of the background music player, kept in the suite
// "ZunoMusicPlayerConfig": 0 in order, 1 repeat one, 2 random.
class ZunoMusicPlayerConfig : public ZunoPlayerBaseConfig {
 public:
  static ZunoMusicPlayerConfig& sharedConfig();

  std::optional<std::string> configName() const override { return "ZunoMusicPlayerConfig"; }
  base::Value::Dictionary defaultConfig() const override {
    return {{"playerMode", base::Value(0)}};
  }
  std::vector<Property> declaredProperties() const override { return {{"playerMode", 'Q'}}; }
  std::string className() const override { return "ZunoMusicPlayerConfig"; }

  uint64_t playerMode() const { return static_cast<uint64_t>(getLonglongByKey("playerMode")); }
  void setPlayerMode(uint64_t value) {
    setLonglongWithKey("playerMode", static_cast<int64_t>(value));
  }
};
