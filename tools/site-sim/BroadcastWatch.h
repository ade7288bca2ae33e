#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "site-sim/SiteState.h"

namespace sitesim {

// What the site-sim program says about broadcasts as they come and go: a line for every
// broadcast that starts and one when it ends; while it is on the air, a line when the ingest
// reports its stream there, with the address to watch it at (the push address handed out and
// the room's stream key: the user's own local ingest, so the key is shown whole), and one when
// the stream leaves. The watch address is said only once the ingest has the stream, never on
// the strength of the go-live request alone. Each room is followed on its own, so a room left
// live hides no other room's broadcast, and a room that goes live again while still live (an
// app restarted on the air) is a new broadcast with lines of its own. A room live since before
// the program started (a run stopped under it) gets a line of its own, which says how long the
// site waits for its app or stream before ending it.
//
// Not thread-safe: one thread polls.
class BroadcastWatch {
 public:
  // The lines for what changed since the last poll: ends first, then starts, then streams, each
  // in room order. Takes the state's lock.
  std::vector<std::string> poll(const SiteState& state);
  // Whether a room was live at the last poll.
  bool anyLive() const { return !live_.empty(); }

  static std::string startLine(int64_t roomId);
  static std::string leftLiveLine(int64_t roomId);
  static std::string streamLine(int64_t roomId, const std::string& watchUrl);
  static std::string streamGoneLine(int64_t roomId);
  static std::string endLine(int64_t roomId);

 private:
  struct Seen {
    int64_t broadcast = 0;  // the room's broadcast number
    bool stream = false;    // its stream was said to be at the ingest
  };
  std::map<int64_t, Seen> live_;
};

}  // namespace sitesim
