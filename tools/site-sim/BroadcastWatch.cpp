/*
 * Builds the console lines for broadcasts by comparing the live rooms at each poll with the map
 * kept from the previous poll. poll reads the rooms under the state's lock and notes starts and
 * stream changes. Outside the lock it then finds the rooms that left or changed broadcast number.
 * It returns ends, starts and streams in that order and keeps the new map for the next poll.
 */
#include "site-sim/BroadcastWatch.h"

#include <mutex>

#include "platform/net/RtmpAddress.h"
#include "site-sim/RoomLiveness.h"

namespace sitesim {

namespace {

std::string room(int64_t roomId) {
  return "site-sim room " + std::to_string(roomId);
}

}  // namespace

std::string BroadcastWatch::startLine(int64_t roomId) {
  return room(roomId) + " is live";
}

std::string BroadcastWatch::leftLiveLine(int64_t roomId) {
  return room(roomId) + " was left live by the last run; it goes off the air unless its app or " +
         "its stream shows itself within " +
         std::to_string(static_cast<int>(RoomLiveness::kSilentSeconds)) + " s";
}

std::string BroadcastWatch::streamLine(int64_t roomId, const std::string& watchUrl) {
  // The key stays: it is what a player on this machine needs to watch one's own local ingest.
  // Credentials and tokens of the push address are no player's business.
  return room(roomId) + "'s stream is at the ingest; watch it with: ffplay " +
         net::maskedAddress(watchUrl, net::StreamKey::Shown);
}

std::string BroadcastWatch::streamGoneLine(int64_t roomId) {
  return room(roomId) + "'s stream has left the ingest";
}

std::string BroadcastWatch::endLine(int64_t roomId) {
  return room(roomId) + " is off the air";
}

std::vector<std::string> BroadcastWatch::poll(const SiteState& state) {
  std::map<int64_t, Seen> now;
  std::vector<std::string> started;
  std::vector<std::string> streams;
  {
    std::lock_guard lock(state.mutex());
    for (const auto& [id, room] : state.rooms) {
      if (!room.live)
        continue;
      Seen& seen = now[id];
      seen.broadcast = room.broadcasts;
      const auto before = live_.find(id);
      // The same broadcast number means the same broadcast, so its stream flag carries over. A new
      // number, or a room not live before, gets a start line, and that line is the left-live one
      // when onAir.order is 0.
      if (before != live_.end() && before->second.broadcast == room.broadcasts)
        seen.stream = before->second.stream;
      else
        started.push_back(room.onAir.order == 0 ? leftLiveLine(id) : startLine(id));
      // A new broadcast starts with the flag false, so one whose stream is already at the ingest
      // gets its stream line in the same poll.
      if (room.onAir.streamAtIngest != seen.stream) {
        seen.stream = room.onAir.streamAtIngest;
        streams.push_back(seen.stream
                              ? streamLine(id, state.handedOutPushAddress() + "/" + room.streamKey)
                              : streamGoneLine(id));
      }
    }
  }
  std::vector<std::string> lines;
  for (const auto& [id, seen] : live_) {
    const auto still = now.find(id);
    // A room that went live again shows up here with a changed number, so it gets an end line now
    // and a start line from the loop above.
    if (still == now.end() || still->second.broadcast != seen.broadcast)
      lines.push_back(endLine(id));
  }
  lines.insert(lines.end(), started.begin(), started.end());
  lines.insert(lines.end(), streams.begin(), streams.end());
  live_ = std::move(now);
  return lines;
}

}  // namespace sitesim
