#include "site-sim/BroadcastWatch.h"

#include <mutex>

#include "platform/net/RtmpAddress.h"

namespace sitesim {

std::string BroadcastWatch::startLine(int64_t roomId, const std::string& watchUrl) {
  // The key stays: it is what a player on this machine needs to watch one's own local ingest.
  // Credentials and tokens of the push address are no player's business.
  return "site-sim room " + std::to_string(roomId) + " is live; watch the stream with: ffplay " +
         net::maskedAddress(watchUrl, net::StreamKey::Shown);
}

std::string BroadcastWatch::endLine(int64_t roomId) {
  return "site-sim room " + std::to_string(roomId) + " is off the air";
}

std::vector<std::string> BroadcastWatch::poll(const SiteState& state) {
  std::map<int64_t, int64_t> now;
  std::vector<std::string> started;
  {
    std::lock_guard lock(state.mutex());
    for (const auto& [id, room] : state.rooms) {
      if (!room.live)
        continue;
      now[id] = room.broadcasts;
      const auto before = live_.find(id);
      if (before == live_.end() || before->second != room.broadcasts)
        started.push_back(startLine(id, state.handedOutPushAddress() + "/" + room.streamKey));
    }
  }
  // The broadcasts that ended come first, then those that started.
  std::vector<std::string> lines;
  for (const auto& [id, broadcast] : live_) {
    const auto still = now.find(id);
    if (still == now.end() || still->second != broadcast)
      lines.push_back(endLine(id));
  }
  lines.insert(lines.end(), started.begin(), started.end());
  live_ = std::move(now);
  return lines;
}

}  // namespace sitesim
