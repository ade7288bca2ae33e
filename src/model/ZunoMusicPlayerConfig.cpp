/*
 * Hands out the single config instance that sharedInstance keeps for this class.
 */
#include "model/ZunoMusicPlayerConfig.h"

ZunoMusicPlayerConfig& ZunoMusicPlayerConfig::sharedConfig() {
  return sharedInstance<ZunoMusicPlayerConfig>();
}
