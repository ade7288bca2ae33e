#include "site-sim/RoomLiveness.h"

#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "site-sim/CommentServer.h"
#include "site-sim/RoomCommandSchedule.h"

namespace sitesim {

namespace {

double now() {
  return base::Clock::current().monotonic();
}

}  // namespace

void RoomLiveness::wentLive(SiteState& state, SiteState::Room& room) {
  BASE_DCHECK_HELD(state.mutex());
  room.onAir.order = ++state.broadcastsStarted;
  room.onAir.lastSign = now();
  if (state.onBroadcastStarted)
    state.onBroadcastStarted();
}

void RoomLiveness::signOfLife(SiteState::Room& room) {
  if (room.live)
    room.onAir.lastSign = now();
}

void RoomLiveness::streamReport(SiteState::Room& room, bool atIngest) {
  room.onAir.streamAtIngest = atIngest;
  // A stream that stops was there until now.
  signOfLife(room);
}

std::vector<int64_t> RoomLiveness::endSilentRooms(SiteState& state,
                                                  const std::vector<CommentServer*>& servers) {
  const double at = now();
  std::vector<int64_t> ended;
  {
    std::lock_guard lock(state.mutex());
    for (auto& [id, room] : state.rooms) {
      if (!room.live)
        continue;
      // A room found live at start counts its silence from the first look.
      if (!room.onAir.lastSign)
        room.onAir.lastSign = at;
      if (at - *room.onAir.lastSign < kSilentSeconds)
        continue;
      room.live = false;
      room.onAir = {};
      ended.push_back(id);
    }
  }
  const std::string command = RoomCommandSchedule::json(
      RoomCommandSchedule::withDefaultMessage(RoomCommandSchedule::Kind::Preparing));
  for (const int64_t roomId : ended)
    for (CommentServer* server : servers)
      server->sendToRoom(roomId, server->commandPacket(command));
  return ended;
}

std::string RoomLiveness::endLine(int64_t roomId) {
  return "site-sim room " + std::to_string(roomId) +
         " showed neither a heartbeat nor a stream for " +
         std::to_string(static_cast<int>(kSilentSeconds)) + " s; the site ended its broadcast";
}

}  // namespace sitesim
