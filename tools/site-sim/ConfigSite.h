#pragma once

#include "site-sim/HttpServer.h"

namespace sitesim {

// The app-configuration service under "/app-config": "/x/splash" answers the remote splash
// package configuration (a version and no items).
class ConfigSite {
 public:
  static void install(HttpServer& http);
};

}  // namespace sitesim
