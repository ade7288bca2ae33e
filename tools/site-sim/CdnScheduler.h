#pragma once

#include "site-sim/HttpServer.h"

namespace sitesim {

// The CDN edge scheduling service under "/cdn": a signed GET of its root with the push URL in
// the WS_URL header answers, as plain text, the push URL on the chosen edge node (here the same
// URL with a node marker in its query).
class CdnScheduler {
 public:
  static void install(HttpServer& http);
};

}  // namespace sitesim
