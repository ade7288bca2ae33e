#pragma once

#include <string>

// What the app's information dictionary says of the app to its user. The short version is the
// build setting CASTNOVA_SHORT_VERSION, kept in this one place so that every screen that shows
// the version (the login screen, the user centre) shows the same one. The bundle version that
// goes with it is ZunoLiveConfig::appVersion(). Any thread.
class ZunoBundleInfo {
 public:
  // The short version string, such as "2.1.0".
  static std::string shortVersionString();
};
