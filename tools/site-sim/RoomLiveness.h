#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "site-sim/SiteState.h"

namespace sitesim {

class CommentServer;

// How the site tells a broadcast whose anchor has gone from one still on the air: a live room
// shows a sign of life when it goes live, with each online heartbeat of its anchor's app (one a
// minute), and each time the ingest reports its stream (as it starts, every so often while it
// runs, as it stops). A live room without a sign for kSilentSeconds is ended, as the site ends
// one whose app was killed or lost its network; a room that was live already when the program
// started (a run stopped under it) has the same time from the start for its app to show itself.
// Time is base::Clock's monotonic time, so tests move it with the manual clock.
class RoomLiveness {
 public:
  static constexpr double kSilentSeconds = 90;

  // The signs (callers hold the state's lock). A new broadcast starts with one.
  static void wentLive(SiteState& state, SiteState::Room& room);
  static void signOfLife(SiteState::Room& room);
  // The ingest's report of the room's stream: there, or gone.
  static void streamReport(SiteState::Room& room, bool atIngest);

  // Ends every live room that has shown no sign for kSilentSeconds, and answers their ids.
  // Each one's comment connections on `servers` are told, as the site tells a room whose
  // broadcast it ends ("PREPARING"), so that an app still in the room learns it is off the air.
  // Takes the state's lock.
  static std::vector<int64_t> endSilentRooms(SiteState& state,
                                             const std::vector<CommentServer*>& servers = {});
  // What the program says of such a room.
  static std::string endLine(int64_t roomId);
};

}  // namespace sitesim
