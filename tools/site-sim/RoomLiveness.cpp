/*
 * Keeps each room's onAir record of signs of life and ends rooms that stay silent too long.
 * Endings are reported outside the state's lock: endSilentRooms and Endings mark rooms under the
 * lock and call tellEnded once it is released. tellEnded copies SiteState's onBroadcastEnded under
 * the lock and runs it unlocked. tellEndings installs that callback and each comment server's join
 * hook.
 */
#include "site-sim/RoomLiveness.h"

#include <functional>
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
  // Each broadcast gets the next number of the site's count, so the first ever is 1.
  room.onAir.order = ++state.broadcastsStarted;
  room.onAir.lastSign = now();
  room.takenOffAir = false;
  if (state.onBroadcastStarted)
    state.onBroadcastStarted();
}

void RoomLiveness::signOfLife(SiteState::Room& room) {
  if (room.live)
    room.onAir.lastSign = now();
}

void RoomLiveness::streamReport(SiteState::Room& room, bool atIngest) {
  // The ingest state is stored even for a room that is not live; only a live room's silence clock
  // is reset.
  room.onAir.streamAtIngest = atIngest;
  // A stream that stops was there until now.
  signOfLife(room);
}

void RoomLiveness::takeOffAir(SiteState::Room& room) {
  // onAir is left as it is here; endSilentRooms clears it itself.
  room.live = false;
  room.takenOffAir = true;
}

void RoomLiveness::tellEnded(SiteState& state, const std::vector<int64_t>& roomIds) {
  std::function<void(int64_t)> tell;
  {
    std::lock_guard lock(state.mutex());
    // The copy lets the callback run, and send, without holding the state's lock.
    tell = state.onBroadcastEnded;
  }
  if (!tell)
    return;
  for (const int64_t roomId : roomIds)
    tell(roomId);
}

std::vector<int64_t> RoomLiveness::endSilentRooms(SiteState& state) {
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
      // A last sign at 10 s and a look at 100 s give 90, which is not below kSilentSeconds, so the
      // room ends.
      if (at - *room.onAir.lastSign < kSilentSeconds)
        continue;
      takeOffAir(room);
      room.onAir = {};
      ended.push_back(id);
    }
  }
  tellEnded(state, ended);
  return ended;
}

std::string RoomLiveness::endedCommand() {
  return RoomCommandSchedule::json(
      RoomCommandSchedule::withDefaultMessage(RoomCommandSchedule::Kind::Preparing));
}

void RoomLiveness::tellEndings(const std::shared_ptr<SiteState>& state,
                               const std::vector<CommentServer*>& servers) {
  {
    std::lock_guard lock(state->mutex());
    if (servers.empty()) {
      state->onBroadcastEnded = nullptr;
    } else {
      // Captures the list of server pointers by value.
      state->onBroadcastEnded = [servers](int64_t roomId) {
        for (CommentServer* server : servers)
          server->sendToRoom(roomId, server->commandPacket(endedCommand()));
      };
    }
  }
  std::weak_ptr<SiteState> weak = state;
  for (CommentServer* server : servers) {
    // Holds the state weakly so the servers' hook does not keep it alive. A joiner gets nothing
    // once the state is gone, or while the room is live, or if it was never taken off the air.
    server->setJoinCommands([weak](int64_t roomId) {
      auto site = weak.lock();
      if (!site)
        return std::vector<std::string>{};
      std::lock_guard lock(site->mutex());
      const SiteState::Room* room = site->roomById(roomId);
      if (!room || room->live || !room->takenOffAir)
        return std::vector<std::string>{};
      return std::vector<std::string>{endedCommand()};
    });
  }
}

std::string RoomLiveness::endLine(int64_t roomId) {
  return "site-sim room " + std::to_string(roomId) +
         " showed neither a heartbeat nor a stream for " +
         std::to_string(static_cast<int>(kSilentSeconds)) + " s; the site ended its broadcast";
}

}  // namespace sitesim
