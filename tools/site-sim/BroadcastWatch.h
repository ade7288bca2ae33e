#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "site-sim/SiteState.h"

namespace sitesim {

// What the site-sim program says about broadcasts as they come and go: for every broadcast
// that starts, the room and the address to watch its stream at (the push address handed out
// and the room's stream key: the user's own local ingest, so the key is shown whole), and a
// line when it ends. Each room is followed on its own, so a room left live (a run that was
// killed) hides no other room's broadcast, and a room that goes live again while still live
// (an app restarted on the air) is a new broadcast with a line of its own.
//
// Not thread-safe: one thread polls.
class BroadcastWatch {
 public:
  // The lines for what changed since the last poll, in room order; the first poll tells every
  // room that is live already. Takes the state's lock.
  std::vector<std::string> poll(const SiteState& state);
  // Whether a room was live at the last poll.
  bool anyLive() const { return !live_.empty(); }

  static std::string startLine(int64_t roomId, const std::string& watchUrl);
  static std::string endLine(int64_t roomId);

 private:
  std::map<int64_t, int64_t> live_;  // live room -> its broadcast's number
};

}  // namespace sitesim
