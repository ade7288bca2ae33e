#pragma once

#include <functional>

namespace net {

// What the network looks like now. The numbers are the ones the system reports in its
// reachability notification.
enum class ReachabilityStatus : int {
  Undetermined = -1,
  None = 0,
  WWAN = 1,  // mobile data
  WiFi = 2,  // any other reachable path
};

// Where reachability comes from: the system watcher in production, a scripted source in tests.
// start() may report from any thread, and may report the same status more than once.
class ReachabilitySource {
 public:
  using Callback = std::function<void(ReachabilityStatus)>;

  virtual ~ReachabilitySource() = default;
  // Begins watching; answers false when watching is impossible. The first evaluation is
  // reported as soon as it is known.
  virtual bool start(Callback onChange) = 0;
  // Stops watching; no report is made after stop() returns.
  virtual void stop() = 0;
};

}  // namespace net
