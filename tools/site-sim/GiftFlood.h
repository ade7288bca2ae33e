#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "site-sim/CommentServer.h"
#include "site-sim/StopSignal.h"

namespace sitesim {

// Load scaffolding for benchmarks, not a feature of the site: floods a comment server's
// connections with distinct gifts (no two of one sender), as a hostile or overwhelmed server
// would. Each new greeting starts a flood to every open connection: either one burst of
// `burst` gifts written at once, or `seconds` of gifts at `rate` a second. With `firstOnly`
// only the first greeting does.
class GiftFlood {
 public:
  struct Plan {
    uint64_t burst = 0;
    double seconds = 0;
    double rate = 20000;
    bool firstOnly = false;
  };

  // "burst=N", "seconds=S", "rate=R" and "first", joined by commas ("burst=34000,first"); none
  // for an empty or unreadable text, with the reason in `*error` for the latter.
  static std::optional<Plan> parse(const std::string& text, std::string* error);

  GiftFlood(CommentServer& server, Plan plan);
  ~GiftFlood();
  GiftFlood(const GiftFlood&) = delete;
  GiftFlood& operator=(const GiftFlood&) = delete;

  // Gifts written so far.
  uint64_t sent() const { return sent_.load(); }

 private:
  void run();
  void flood();
  std::string gifts(uint64_t count);

  CommentServer& server_;
  const Plan plan_;
  std::atomic<uint64_t> sent_{0};
  StopSignal stop_;
  std::thread thread_;
};

}  // namespace sitesim
