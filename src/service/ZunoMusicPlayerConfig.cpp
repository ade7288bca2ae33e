/*
 * Returns the one ZunoMusicPlayerConfig that sharedInstance keeps.
 */
#include "service/ZunoMusicPlayerConfig.h"

ZunoMusicPlayerConfig& ZunoMusicPlayerConfig::sharedConfig() {
  return sharedInstance<ZunoMusicPlayerConfig>();
}
