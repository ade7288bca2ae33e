#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "site-sim/StopSignal.h"

namespace sitesim {

class CommentServer;
class SiteState;

// A scripted audience: viewer counts, comments from viewers with every kind of badge (annual
// and monthly membership, room admin, fan medals, user levels), welcomes of members, gifts with
// combos, including "辣条" ×9 (a small send, for the banner strip) and ×10, and a viewer who
// follows the anchor. The script is a round that repeats, its viewer counts climbing from round
// to round as the audience grows; every event is stamped with the time it is sent.
//
// Made for one comment server, it sends whenever it is stepped or running (tests). Made as the
// site's crowd, over a SiteState and the servers of both versions (the same viewers on each),
// it behaves as the site does: it sends only while one of the state's rooms is live, to the
// latest broadcast when several are (a room an earlier run left live has no audience left), and
// starts afresh at each broadcast, with an audience of nobody until it tells the room a count; it
// hides the comments that hold one of that room's shield words, from the moment the word is added;
// and it credits the room with what it did, so the figures the site reports at the end are those of
// the broadcast: the points of the gifts sent, the new followers, and the viewer count (the room's
// "online").
//
// Tests step it with sendNext(); the site-sim program runs it on its own thread at a chosen
// rate. Thread-safe.
class ViewerCrowd {
 public:
  struct Event {
    enum class Kind { ViewerCount, Command };
    Kind kind = Kind::Command;
    int32_t count = 0;    // a viewer count
    std::string json;     // a command
    std::string text;     // a comment's text; empty for other commands
    int64_t points = 0;   // what a gift earns the anchor: its price times its number
    int64_t follows = 0;  // viewers who follow the anchor with this event
  };

  explicit ViewerCrowd(CommentServer& server);
  ViewerCrowd(std::vector<CommentServer*> servers, std::shared_ptr<SiteState> state);
  ~ViewerCrowd();
  ViewerCrowd(const ViewerCrowd&) = delete;
  ViewerCrowd& operator=(const ViewerCrowd&) = delete;

  // Round `index` of the script (counting from 0), stamped with `now` (seconds since 1970).
  static std::vector<Event> round(int64_t now, size_t index = 0);
  static size_t roundLength();

  // Sends the next `count` events of the script to every open connection; answers how many
  // were sent (a hidden comment is not). A site's crowd with no live room sends nothing.
  size_t sendNext(size_t count = 1);
  // Sends `eventsPerSecond` events a second of real time until stop().
  void start(double eventsPerSecond);
  void stop();
  size_t sentCount() const { return sent_.load(); }

 private:
  // The live room's id, 0 when none is; starts the script afresh at a new broadcast (callers
  // hold mutex_).
  int64_t followBroadcast();
  // Credits the room with the event; answers whether the event is hidden there.
  bool creditAndFilter(int64_t roomId, const Event& event);
  void send(const Event& event);

  std::vector<CommentServer*> servers_;
  std::shared_ptr<SiteState> state_;
  std::atomic<size_t> sent_{0};
  base::CheckedMutex mutex_;
  size_t next_ GUARDED_BY(mutex_) = 0;
  int64_t broadcastRoom_ GUARDED_BY(mutex_) = 0;
  int64_t broadcastNumber_ GUARDED_BY(mutex_) = 0;  // the live room's count of broadcasts
  std::thread thread_;
  StopSignal stop_;
};

}  // namespace sitesim
