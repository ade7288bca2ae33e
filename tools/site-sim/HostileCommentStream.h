#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "site-sim/CommentServer.h"
#include "site-sim/StopSignal.h"

namespace sitesim {

// Load scaffolding for benchmarks, not a feature of the site: a comment server that sends
// what no honest one does, to every open connection, from the first greeting on for `seconds`
// of real time, one message every `interval` seconds. The n-th message (counted from 0, also
// while no connection is open, so that a client that reconnects meets the stream as it grew):
//   GrowingComments   a valid comment whose text is `step` * (n + 1) bytes long;
//   LargeComments     a valid comment of about `size` bytes, packet and all;
//   GrowingGiftNames  a gift of one viewer whose gift name is n + 1 characters long.
class HostileCommentStream {
 public:
  enum class Kind { GrowingComments, LargeComments, GrowingGiftNames };
  struct Plan {
    Kind kind = Kind::GrowingComments;
    double seconds = 120;
    double interval = 0.01;
    size_t step = 100;
    size_t size = 1000 * 1000;
  };

  HostileCommentStream(CommentServer& server, Plan plan);
  ~HostileCommentStream();
  HostileCommentStream(const HostileCommentStream&) = delete;
  HostileCommentStream& operator=(const HostileCommentStream&) = delete;

  // The n-th message of the plan, as the server's version packs it.
  std::string packet(uint64_t n) const;
  // Messages made so far.
  uint64_t sent() const { return sent_.load(); }

 private:
  void run();

  CommentServer& server_;
  const Plan plan_;
  std::atomic<uint64_t> sent_{0};
  StopSignal stop_;
  std::thread thread_;
};

}  // namespace sitesim
