#include "site-sim/IngestReports.h"

#include <mutex>
#include <string>

#include "site-sim/RoomLiveness.h"

namespace sitesim {

void IngestReports::install(HttpServer& http, std::shared_ptr<SiteState> state) {
  http.route("POST", kPath, [state](const Request& request) {
    std::string call;
    std::string name;
    // The ingest puts the publisher's own query after its fields: the first of a name counts.
    for (const auto& [field, value] : request.formFields()) {
      if (field == "call" && call.empty())
        call = value;
      else if (field == "name" && name.empty())
        name = value;
    }
    const bool there = call == "publish" || call == "update_publish";
    if (!there && call != "publish_done")
      return Reply::text("ok");
    std::lock_guard lock(state->mutex());
    for (auto& [id, room] : state->rooms) {
      if (!name.empty() && room.streamKey == name)
        RoomLiveness::streamReport(room, there);
    }
    return Reply::text("ok");
  });
}

}  // namespace sitesim
