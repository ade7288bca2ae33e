#pragma once

#include <cstdint>
#include <memory>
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
//
// And how the site tells a room that it has gone off the air, by its anchor's close or for
// silence: "PREPARING" on the room's comment connections of both protocol versions, so that an
// app still in the room learns it is off the air, whoever closed it (a second anchor, a close
// that came late); and at once to a connection that joins the room afterwards, until the room
// goes live again, so that a close landing before the room's connection has joined is not lost.
class RoomLiveness {
 public:
  static constexpr double kSilentSeconds = 90;

  // The signs (callers hold the state's lock). A new broadcast starts with one.
  static void wentLive(SiteState& state, SiteState::Room& room);
  static void signOfLife(SiteState::Room& room);
  // The ingest's report of the room's stream: there, or gone.
  static void streamReport(SiteState::Room& room, bool atIngest);

  // The site takes a live room off the air (callers hold the state's lock); tell it with
  // tellEnded once the lock is let go.
  static void takeOffAir(SiteState::Room& room);
  // Tells each room's comment connections that the site took it off the air (SiteState's
  // onBroadcastEnded). Called without the state's lock.
  static void tellEnded(SiteState& state, const std::vector<int64_t>& roomIds);
  // The rooms a handler takes off the air, told as it goes: made before the handler takes the
  // state's lock, it tells them once the lock has been let go.
  class Endings {
   public:
    explicit Endings(SiteState& state) : state_(state) {}
    ~Endings() { tellEnded(state_, roomIds_); }
    Endings(const Endings&) = delete;
    Endings& operator=(const Endings&) = delete;
    // takeOffAir, the room to be told (the caller holds the state's lock).
    void takeOffAir(SiteState::Room& room) {
      RoomLiveness::takeOffAir(room);
      roomIds_.push_back(room.roomId);
    }

   private:
    SiteState& state_;
    std::vector<int64_t> roomIds_;
  };

  // Ends every live room that has shown no sign for kSilentSeconds, tells them (tellEnded) and
  // answers their ids. Takes the state's lock.
  static std::vector<int64_t> endSilentRooms(SiteState& state);
  // What the program says of such a room.
  static std::string endLine(int64_t roomId);

  // From now on the rooms of `state` that the site takes off the air are told on the comment
  // connections of `servers`, and so is a connection that joins such a room before it goes live
  // again. The servers outlive their use here: an empty list stops the telling.
  static void tellEndings(const std::shared_ptr<SiteState>& state,
                          const std::vector<CommentServer*>& servers);
  // The command the site tells such a room: {"cmd":"PREPARING","msg":"直播间已关闭"}.
  static std::string endedCommand();
};

}  // namespace sitesim
