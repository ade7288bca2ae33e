#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// Where the RTMP ingest (the run script's nginx, through its on_publish, on_update and
// on_publish_done calls) tells the site of the streams it receives: a form POST to
// "/ingest/report" with "call" (publish, update_publish, publish_done) and "name" (the stream
// key). The room with that key has its stream at the ingest, or no longer; each report is a
// sign of life of its broadcast (RoomLiveness). Every report is answered 200, so the ingest
// takes every stream it took before; one of an unknown key (a probe's test stream) changes
// nothing.
class IngestReports {
 public:
  static constexpr const char* kPath = "/ingest/report";
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
};

}  // namespace sitesim
