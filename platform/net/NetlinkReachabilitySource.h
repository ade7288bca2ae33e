#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/ReachabilitySource.h"

namespace net {

// The Linux reachability watcher: listens for link and route changes on a routing netlink
// socket (on its own thread) and re-evaluates after each. An interface that is up and carries
// a default route makes the network reachable; wwan*, ppp* and rmnet* interfaces count as
// mobile data, any other (but loopback) as Wi-Fi; without a default route nothing is reachable.
class NetlinkReachabilitySource final : public ReachabilitySource {
 public:
  struct Interface {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool hasDefaultRoute = false;
  };

  NetlinkReachabilitySource();
  ~NetlinkReachabilitySource() override;

  bool start(Callback onChange) override;
  void stop() override;

  // The decision itself, from a snapshot of the interfaces: Wi-Fi wins over mobile data when
  // both have a default route.
  static ReachabilityStatus evaluate(const std::vector<Interface>& interfaces);
  static bool isMobileInterfaceName(const std::string& name);
  // Reads the current interfaces and default routes from the kernel.
  static std::vector<Interface> snapshot();

 private:
  void run(int netlinkFd, Callback onChange);

  std::thread thread_;
  int wakeFd_ = -1;
  std::atomic<bool> running_{false};
};

}  // namespace net
