#pragma once

#include <atomic>
#include <thread>

namespace testsupport {

// A TCP relay on 127.0.0.1 in front of a local server that can stop taking bytes from its
// client for a while, as a congested uplink does. Its receive buffer is small so that a pause
// soon reaches the sender.
class PausingProxy {
 public:
  explicit PausingProxy(int targetPort);
  ~PausingProxy();
  PausingProxy(const PausingProxy&) = delete;
  PausingProxy& operator=(const PausingProxy&) = delete;

  int port() const { return port_; }
  void setPaused(bool paused) { paused_ = paused; }

 private:
  void run();

  int target_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> paused_{false};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace testsupport
