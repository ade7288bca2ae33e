// Reachability: changes reach the callback on the main thread, once per change, and the Linux
// watcher's decision from links and default routes.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/base/RunLoop.h"
#include "platform/net/NetlinkReachabilitySource.h"
#include "platform/net/Reachability.h"

namespace {

using net::ReachabilityStatus;

// A source the test drives from a thread of its own, as the system watcher would.
class ScriptedSource final : public net::ReachabilitySource {
 public:
  bool start(Callback onChange) override {
    std::lock_guard lock(mutex_);
    callback_ = std::move(onChange);
    ++starts_;
    return true;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    callback_ = nullptr;
  }
  void emitFromThread(ReachabilityStatus status) {
    std::thread([this, status] {
      std::lock_guard lock(mutex_);
      if (callback_)
        callback_(status);
    }).join();
  }
  int starts() {
    std::lock_guard lock(mutex_);
    return starts_;
  }

 private:
  std::mutex mutex_;
  Callback callback_;
  int starts_ = 0;
};

TEST(ReachabilityTest, ChangesReachTheCallbackOnTheMainThreadOncePerChange) {
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* raw = source.get();
  auto reachability = net::Reachability::make(std::move(source));
  std::vector<ReachabilityStatus> seen;
  bool offMain = false;
  reachability->setStatusChangedCallback([&](ReachabilityStatus status) {
    if (!base::RunLoop::isMainThread())
      offMain = true;
    seen.push_back(status);
  });
  EXPECT_EQ(reachability->status(), ReachabilityStatus::Undetermined);
  ASSERT_TRUE(reachability->startMonitoring());
  EXPECT_TRUE(reachability->startMonitoring());  // already watching: no second start
  EXPECT_EQ(raw->starts(), 1);

  for (auto status : {ReachabilityStatus::WiFi, ReachabilityStatus::WiFi, ReachabilityStatus::WWAN,
                      ReachabilityStatus::None}) {
    raw->emitFromThread(status);
  }
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return seen.size() == 3; }));
  base::RunLoop::main().runPending();
  EXPECT_EQ(seen,
            (std::vector<ReachabilityStatus>{ReachabilityStatus::WiFi, ReachabilityStatus::WWAN,
                                             ReachabilityStatus::None}));
  EXPECT_FALSE(offMain);
  EXPECT_FALSE(reachability->isReachable());
}

TEST(ReachabilityTest, AccessorsFollowTheDeliveredStatus) {
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* raw = source.get();
  auto reachability = net::Reachability::make(std::move(source));
  ASSERT_TRUE(reachability->startMonitoring());
  raw->emitFromThread(ReachabilityStatus::WWAN);
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return reachability->status() == ReachabilityStatus::WWAN; }));
  EXPECT_TRUE(reachability->isReachable());
  EXPECT_TRUE(reachability->isReachableViaWWAN());
  EXPECT_FALSE(reachability->isReachableViaWiFi());
}

TEST(ReachabilityTest, NothingIsDeliveredAfterStop) {
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* raw = source.get();
  auto reachability = net::Reachability::make(std::move(source));
  int calls = 0;
  reachability->setStatusChangedCallback([&](ReachabilityStatus) { ++calls; });
  ASSERT_TRUE(reachability->startMonitoring());
  raw->emitFromThread(ReachabilityStatus::WiFi);  // queued for the main thread, not yet run
  reachability->stopMonitoring();
  base::RunLoop::main().runPending();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(reachability->status(), ReachabilityStatus::Undetermined);
}

TEST(NetlinkReachabilityTest, DecidesFromInterfacesAndDefaultRoutes) {
  using I = net::NetlinkReachabilitySource::Interface;
  struct Case {
    const char* what;
    std::vector<I> interfaces;
    ReachabilityStatus expected;
  } cases[] = {
      {"nothing", {}, ReachabilityStatus::None},
      {"loopback only", {{"lo", true, true, true}}, ReachabilityStatus::None},
      {"ethernet without default route", {{"eth0", true, false, false}}, ReachabilityStatus::None},
      {"ethernet with default route", {{"eth0", true, false, true}}, ReachabilityStatus::WiFi},
      {"wlan with default route", {{"wlan0", true, false, true}}, ReachabilityStatus::WiFi},
      {"down interface with route", {{"eth0", false, false, true}}, ReachabilityStatus::None},
      {"wwan", {{"wwan0", true, false, true}}, ReachabilityStatus::WWAN},
      {"ppp", {{"ppp0", true, false, true}}, ReachabilityStatus::WWAN},
      {"rmnet", {{"rmnet_data0", true, false, true}}, ReachabilityStatus::WWAN},
      {"wifi beats mobile",
       {{"wwan0", true, false, true}, {"wlan0", true, false, true}},
       ReachabilityStatus::WiFi},
      {"mobile when wifi has no route",
       {{"wlan0", true, false, false}, {"rmnet0", true, false, true}},
       ReachabilityStatus::WWAN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::NetlinkReachabilitySource::evaluate(c.interfaces), c.expected) << c.what;
  }
}

TEST(NetlinkReachabilityTest, TheSystemWatcherReportsAFirstStatus) {
  auto reachability = net::Reachability::make();
  if (!reachability->startMonitoring())
    GTEST_SKIP() << "no routing netlink here";
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] { return reachability->status() != ReachabilityStatus::Undetermined; }));
  reachability->stopMonitoring();
}

}  // namespace
