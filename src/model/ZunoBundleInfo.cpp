/*
 * Supplies the short version string from a build-time setting.
 */
#include "model/ZunoBundleInfo.h"

#ifndef CASTNOVA_SHORT_VERSION
#define CASTNOVA_SHORT_VERSION "2.1.0"
#endif

std::string ZunoBundleInfo::shortVersionString() {
  return CASTNOVA_SHORT_VERSION;
}
