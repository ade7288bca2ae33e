/*
 * Reports Linux network reachability by pairing routing-netlink change notifications with fresh
 * reads of interfaces and default routes. start() binds a nonblocking netlink socket to the link
 * and IPv4/IPv6 route groups, creates an eventfd for wake-ups and runs run() on its own thread.
 * run() reports one evaluation at once. After each burst of messages it takes a snapshot():
 * defaultRouteInterfaces() dumps routes over a second netlink socket, and getifaddrs supplies
 * flags by interface name. evaluate() turns that list into a status, and only changes are passed
 * on. stop() signals the eventfd and joins the thread, and running_ makes repeated start or stop
 * calls no-ops.
 */
#include "platform/net/NetlinkReachabilitySource.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>

namespace net {

namespace {

// NLMSG_OK without its mixed-sign comparison, which clang reports inside the system macro.
bool messageFits(const nlmsghdr* header, int remaining) {
  // Requires that the remaining bytes hold a header, and that the header's own length is at least
  // a header and no more than what remains. A truncated message therefore ends the walk.
  return remaining >= static_cast<int>(sizeof(nlmsghdr)) && header->nlmsg_len >= sizeof(nlmsghdr) &&
         header->nlmsg_len <= static_cast<unsigned>(remaining);
}

// Asks the kernel for every route and collects the interface indexes of default routes in the
// main table (both address families; multipath routes count every next hop).
std::set<int> defaultRouteInterfaces() {
  std::set<int> result;
  // A failed socket yields an empty set, so every interface looks routeless and the status becomes
  // None.
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0)
    return result;

  struct {
    nlmsghdr header;
    rtmsg message;
  } request{};
  // NLM_F_DUMP with AF_UNSPEC asks for every route of both families. The replies can span several
  // recv calls, up to NLMSG_DONE.
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.message.rtm_family = AF_UNSPEC;

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof(kernel)) < 0) {
    close(fd);
    return result;
  }

  std::vector<char> buffer(64 * 1024);
  bool done = false;
  while (!done) {
    ssize_t received = recv(fd, buffer.data(), buffer.size(), 0);
    if (received <= 0)
      break;
    int remaining = static_cast<int>(received);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); messageFits(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
      // NLMSG_ERROR also ends the dump, and whatever was collected so far is kept.
      if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (header->nlmsg_type != RTM_NEWROUTE)
        continue;
      auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
      // A default route has a destination prefix length of 0. Only unicast ones count, so a
      // blackhole or unreachable default is skipped.
      if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
        continue;
      // rtm_table holds only 8 bits. An RTA_TABLE attribute, when present, carries the full 32-bit
      // table id and overrides it.
      unsigned table = route->rtm_table;
      int oif = 0;
      std::vector<int> hops;
      int attributeLength = static_cast<int>(RTM_PAYLOAD(header));
      for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, attributeLength);
           attribute = RTA_NEXT(attribute, attributeLength)) {
        if (attribute->rta_type == RTA_TABLE && RTA_PAYLOAD(attribute) >= sizeof(uint32_t)) {
          std::memcpy(&table, RTA_DATA(attribute), sizeof(uint32_t));
        } else if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
          std::memcpy(&oif, RTA_DATA(attribute), sizeof(int));
        } else if (attribute->rta_type == RTA_MULTIPATH) {
          auto* hop = static_cast<rtnexthop*>(RTA_DATA(attribute));
          int hopLength = static_cast<int>(RTA_PAYLOAD(attribute));
          // Each rtnexthop record carries its own length, rounded up to alignment. The walk stops
          // once the remainder is shorter than a record or a length does not fit.
          while (hopLength >= static_cast<int>(sizeof(rtnexthop)) && RTNH_OK(hop, hopLength)) {
            hops.push_back(hop->rtnh_ifindex);
            hopLength -= RTNH_ALIGN(hop->rtnh_len);
            hop = RTNH_NEXT(hop);
          }
        }
      }
      // Default routes in other policy tables are ignored, even when they point at an interface.
      if (table != RT_TABLE_MAIN)
        continue;
      // An interface index of 0 means no output interface, so it is skipped.
      if (oif > 0)
        result.insert(oif);
      for (int index : hops) {
        if (index > 0)
          result.insert(index);
      }
    }
  }
  close(fd);
  return result;
}

}  // namespace

NetlinkReachabilitySource::NetlinkReachabilitySource() = default;

NetlinkReachabilitySource::~NetlinkReachabilitySource() {
  stop();
}

bool NetlinkReachabilitySource::isMobileInterfaceName(const std::string& name) {
  // rfind with position 0 matches only at the start. For example "wwan0" and "rmnet_data1" count
  // as mobile, while "wlan0" and "eth0" do not.
  return name.rfind("wwan", 0) == 0 || name.rfind("ppp", 0) == 0 || name.rfind("rmnet", 0) == 0;
}

ReachabilityStatus NetlinkReachabilitySource::evaluate(const std::vector<Interface>& interfaces) {
  bool mobile = false;
  for (const auto& interface : interfaces) {
    if (!interface.up || interface.loopback || !interface.hasDefaultRoute)
      continue;
    // The first routed interface that is not mobile returns WiFi at once, so Ethernet counts as
    // WiFi too. For example, wwan0 and eth0 both routed gives WiFi, and wwan0 alone gives WWAN.
    if (!isMobileInterfaceName(interface.name))
      return ReachabilityStatus::WiFi;
    mobile = true;
  }
  return mobile ? ReachabilityStatus::WWAN : ReachabilityStatus::None;
}

std::vector<NetlinkReachabilitySource::Interface> NetlinkReachabilitySource::snapshot() {
  std::set<std::string> routed;
  for (int index : defaultRouteInterfaces()) {
    char name[IF_NAMESIZE] = {};
    // An index whose interface vanished after the route dump is dropped.
    if (if_indextoname(static_cast<unsigned>(index), name))
      routed.insert(name);
  }
  std::map<std::string, Interface> byName;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      if (!entry->ifa_name)
        continue;
      // getifaddrs can list one interface several times, once per address, so entries are merged
      // under the interface name.
      Interface& interface = byName[entry->ifa_name];
      interface.name = entry->ifa_name;
      // Up and operational: an interface without carrier reaches nothing.
      interface.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
      interface.loopback = entry->ifa_flags & IFF_LOOPBACK;
      interface.hasDefaultRoute = routed.count(interface.name) > 0;
    }
    freeifaddrs(list);
  }
  std::vector<Interface> result;
  for (auto& [name, interface] : byName)
    result.push_back(interface);
  return result;
}

bool NetlinkReachabilitySource::start(Callback onChange) {
  // exchange makes a second start a no-op that reports success. Every failure path below resets
  // running_, so start can be tried again.
  if (running_.exchange(true))
    return true;
  // Nonblocking, so that the drain loop in run() stops as soon as the socket is empty.
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) {
    running_ = false;
    return false;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) < 0) {
    close(fd);
    running_ = false;
    return false;
  }
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    close(fd);
    running_ = false;
    return false;
  }
  // The thread owns fd and closes it when run() returns.
  thread_ = std::thread([this, fd, onChange = std::move(onChange)] { run(fd, onChange); });
  return true;
}

void NetlinkReachabilitySource::stop() {
  // Only the first stop after a start goes on. running_ turns false before the wake-up, so run()
  // sees it on its next check.
  if (!running_.exchange(false))
    return;
  uint64_t one = 1;
  // Writing makes wakeFd_ readable, which returns the thread from its blocking poll.
  ssize_t ignored = ::write(wakeFd_, &one, sizeof(one));
  (void)ignored;
  if (thread_.joinable())
    thread_.join();
  // Closed only after the join, because the thread polls this descriptor until it exits.
  close(wakeFd_);
  wakeFd_ = -1;
}

void NetlinkReachabilitySource::run(int netlinkFd, Callback onChange) {
  ReachabilityStatus last = evaluate(snapshot());
  // A stop that arrives during the first snapshot suppresses the initial report.
  if (running_)
    onChange(last);
  std::vector<char> buffer(64 * 1024);
  while (running_) {
    pollfd fds[2] = {{netlinkFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // A poll failure such as an interrupted call simply retries, after running_ is checked again.
    if (poll(fds, 2, -1) < 0)
      continue;
    // Any event on the eventfd ends the loop without reading the counter.
    if (fds[1].revents)
      break;
    if (!(fds[0].revents & POLLIN))
      continue;
    // Drain the burst of change messages, then look at the whole picture once.
    while (recv(netlinkFd, buffer.data(), buffer.size(), 0) > 0) {
    }
    // Reports are compared against last, so a burst that leaves the status unchanged produces no
    // callback.
    ReachabilityStatus now = evaluate(snapshot());
    if (now != last && running_) {
      last = now;
      onChange(now);
    }
  }
  close(netlinkFd);
}

}  // namespace net
