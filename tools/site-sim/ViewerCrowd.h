#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sitesim {

class CommentServer;

// A scripted audience for one comment server: viewer counts, comments from viewers with every
// kind of badge (annual and monthly membership, room admin, fan medals, user levels), welcomes
// of members, and gifts with combos, including "辣条" ×9 (a small send, for the banner strip)
// and ×10. The script is a fixed round that repeats; every event is stamped with the time it is
// sent.
//
// Tests step it with sendNext(); the site-sim program runs it on its own thread at a chosen
// rate, only while `whileLive` (when given) answers true. Thread-safe.
class ViewerCrowd {
 public:
  struct Event {
    enum class Kind { ViewerCount, Command };
    Kind kind = Kind::Command;
    int32_t count = 0;      // a viewer count
    std::string json;       // a command
  };

  explicit ViewerCrowd(CommentServer& server, std::function<bool()> whileLive = nullptr);
  ~ViewerCrowd();
  ViewerCrowd(const ViewerCrowd&) = delete;
  ViewerCrowd& operator=(const ViewerCrowd&) = delete;

  // One round of the script, stamped with `now` (seconds since 1970).
  static std::vector<Event> round(int64_t now);
  static size_t roundLength();

  // Sends the next `count` events to every open connection; answers how many went out.
  size_t sendNext(size_t count = 1);
  // Sends `eventsPerSecond` events a second of real time until stop().
  void start(double eventsPerSecond);
  void stop();
  size_t sentCount() const { return sent_.load(); }

 private:
  CommentServer& server_;
  std::function<bool()> whileLive_;
  std::atomic<size_t> sent_{0};
  std::mutex mutex_;
  size_t next_ = 0;
  std::thread thread_;
  std::condition_variable wake_;
  bool running_ = false;
};

}  // namespace sitesim
