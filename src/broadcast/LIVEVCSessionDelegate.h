#pragma once

#include <cstdint>

// Receives the push states of a broadcast (1 connecting, 2 pushing, 3 stopped, 4 error), on the
// main thread. The room broadcast facade implements it and passes the states on to its room.
class LIVEVCSessionDelegate {
 public:
  virtual ~LIVEVCSessionDelegate() = default;
  virtual void LiveConnectionStatusChanged(uint64_t state) = 0;
  // Nothing in the system produces this report.
  virtual void liveDetectedThroughput(int64_t /*throughput*/, int64_t /*videoRate*/) {}
};
