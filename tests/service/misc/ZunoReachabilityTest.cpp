/*
 * Drives the shared reachability object through a scripted source. The fixture resets the shared
 * instance and installs a factory that builds ScriptedReachabilitySource on a Line the test keeps.
 * startWith sets the initial status before the first reachability() call creates the instance.
 * report pushes a status through the Line and then runs pending main-loop work. Status numbers are
 * 0 for no network, 1 for mobile data and 2 for Wi-Fi.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "service/ZunoReachability.h"
#include "tests/service/misc/ScriptedReachabilitySource.h"

namespace {

using net::ReachabilityStatus;

class ZunoReachabilityTest : public ::testing::Test {
 protected:
  // The reset comes first, so no instance from an earlier test outlives the new factory.
  ZunoReachabilityTest() : line(std::make_shared<ScriptedReachabilitySource::Line>()) {
    ZunoReachability::resetSharedForTesting();
    ZunoReachability::setMonitorSourceFactory(
        [l = line] { return std::make_unique<ScriptedReachabilitySource>(l); });
  }
  // Clears the instance and both hooks, so the next test starts with no shared instance and no
  // test hooks.
  ~ZunoReachabilityTest() override {
    ZunoReachability::resetSharedForTesting();
    ZunoReachability::setMonitorSourceFactory(nullptr);
    ZunoReachability::setInitialStatusProvider(nullptr);
  }

  // The provider must be set before reachability() first creates the instance, because the hooks
  // are read at creation.
  void startWith(uint32_t initial) {
    ZunoReachability::setInitialStatusProvider([initial] { return initial; });
    ZunoReachability::reachability();
  }
  void report(ReachabilityStatus status) {
    line->report(status);
    // Runs pending main-loop work so that any change queued by the report is applied before the
    // test checks.
    base::RunLoop::main().runPending();
  }

  std::shared_ptr<ScriptedReachabilitySource::Line> line;
};

// The hooks run without the class's lock: one that calls back in (here, setting the other hook,
// as a test's set-up may) neither waits on itself nor trips the lock's check. Each is read once,
// before either runs.
TEST_F(ZunoReachabilityTest, HooksThatCallBackInAreAskedWithoutTheLock) {
  // The status of 1, not 2, shows that the original provider was read before the factory replaced
  // it.
  ZunoReachability::setMonitorSourceFactory([l = line] {
    ZunoReachability::setInitialStatusProvider([] { return 2u; });
    return std::make_unique<ScriptedReachabilitySource>(l);
  });
  ZunoReachability::setInitialStatusProvider([] {
    ZunoReachability::setMonitorSourceFactory(nullptr);
    return 1u;
  });
  EXPECT_EQ(ZunoReachability::reachability().status(), 1u);
}

TEST_F(ZunoReachabilityTest, ClassQuestionsFollowTheStatus) {
  struct Case {
    uint32_t status;
    bool reachable, wifi, wwan;
  };
  // Each status gets a fresh instance: 0 is unreachable, 1 is reachable by mobile data only, 2 by
  // Wi-Fi only.
  for (const Case& c :
       {Case{0, false, false, false}, Case{1, true, false, true}, Case{2, true, true, false}}) {
    SCOPED_TRACE(c.status);
    ZunoReachability::resetSharedForTesting();
    startWith(c.status);
    EXPECT_EQ(ZunoReachability::reachability().status(), c.status);
    EXPECT_EQ(ZunoReachability::isReachable(), c.reachable);
    EXPECT_EQ(ZunoReachability::isReachableViaWiFi(), c.wifi);
    EXPECT_EQ(ZunoReachability::isReachableViaWWAN(), c.wwan);
  }
}

TEST_F(ZunoReachabilityTest, TheHostMonitorsChangesReachObservers) {
  startWith(0);
  ZunoReachability& reach = ZunoReachability::reachability();
  std::vector<uint32_t> heard;
  // The observer stays registered only while the returned observation is held.
  auto observation = reach.addStatusObserver([&heard](uint32_t s) { heard.push_back(s); });

  report(ReachabilityStatus::WiFi);
  EXPECT_EQ(reach.status(), 2u);
  report(ReachabilityStatus::WWAN);
  report(ReachabilityStatus::None);
  EXPECT_EQ(heard, (std::vector<uint32_t>{2, 1, 0}));
  EXPECT_FALSE(ZunoReachability::isReachable());

  // After reset the observer hears nothing more, yet the status still moves to Wi-Fi.
  observation.reset();
  report(ReachabilityStatus::WiFi);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_TRUE(ZunoReachability::isReachableViaWiFi());
}

TEST_F(ZunoReachabilityTest, AnObservationEndsWithItsScopeAndMayOutliveTheInstance) {
  startWith(0);
  std::vector<uint32_t> heard;
  ZunoReachability::StatusObservation kept;
  {
    auto moved = ZunoReachability::reachability().addStatusObserver(
        [&heard](uint32_t s) { heard.push_back(s); });
    report(ReachabilityStatus::WWAN);
    // Moving into the outer handle keeps the observer past this block. The observer added in the
    // next block ends with that block, so no value of 100 or more appears in heard.
    kept = std::move(moved);
  }
  report(ReachabilityStatus::WiFi);
  {
    auto scoped = ZunoReachability::reachability().addStatusObserver(
        [&heard](uint32_t s) { heard.push_back(100 + s); });
  }
  report(ReachabilityStatus::None);
  EXPECT_EQ(heard, (std::vector<uint32_t>{1, 2, 0}));
  ZunoReachability::resetSharedForTesting();
  kept.reset();  // its instance is gone: nothing to remove, nothing touched
}

TEST_F(ZunoReachabilityTest, AnyMonitorsNoticeCountsButOnlyWithASenderAndAStatus) {
  startWith(1);
  ZunoReachability& reach = ZunoReachability::reachability();
  base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
  int otherMonitor = 0;

  // A notice is ignored when it has no sender, no user info, a string status or a number no status
  // has. Only a sender with a numeric status 2 moves the status.
  center.post(ZunoReachability::kChangedNotification, nullptr,
              base::Value::dictionary({{"status", 2}}));
  EXPECT_EQ(reach.status(), 1u) << "a notice without sender changes nothing";
  center.post(ZunoReachability::kChangedNotification, &otherMonitor);
  center.post(ZunoReachability::kChangedNotification, &otherMonitor,
              base::Value::dictionary({{"status", "2"}}));
  center.post(ZunoReachability::kChangedNotification, &otherMonitor,
              base::Value::dictionary({{"status", 7}}));
  EXPECT_EQ(reach.status(), 1u) << "malformed notices change nothing";

  center.post(ZunoReachability::kChangedNotification, &otherMonitor,
              base::Value::dictionary({{"status", 2}}));
  EXPECT_EQ(reach.status(), 2u);
}

TEST_F(ZunoReachabilityTest, UndeterminedCountsAsNoNetwork) {
  // Undetermined and none both count as 0.
  EXPECT_EQ(ZunoReachability::statusNumber(ReachabilityStatus::Undetermined), 0u);
  EXPECT_EQ(ZunoReachability::statusNumber(ReachabilityStatus::None), 0u);
  EXPECT_EQ(ZunoReachability::statusNumber(ReachabilityStatus::WWAN), 1u);
  EXPECT_EQ(ZunoReachability::statusNumber(ReachabilityStatus::WiFi), 2u);
}

// The screens' notice carries a status as the system's number and is read back as the status
// it was made from; a notice the shell did not make reads as the screens have always taken it
// (no status: no network; a number no status has: undetermined).
TEST(ReachabilityNoticeTest, AStatusCrossesTheNoticeUnchanged) {
  // Each status round-trips through the user info, stored as its enum value.
  for (ReachabilityStatus status : {ReachabilityStatus::Undetermined, ReachabilityStatus::None,
                                    ReachabilityStatus::WWAN, ReachabilityStatus::WiFi}) {
    const base::Value info = reachabilityUserInfo(status);
    EXPECT_EQ(info[ZunoNetworkReachabilityStatusKey].intValue(), static_cast<int>(status));
    EXPECT_EQ(reachabilityStatusOf(info), status) << static_cast<int>(status);
  }
  struct Case {
    const char* what;
    base::Value info;
    ReachabilityStatus status;
  };
  // For user info not built by reachabilityUserInfo, no info or no key reads as None, and a number
  // outside every status, such as 7 or -9, reads as Undetermined.
  const Case cases[] = {
      {"no user info", base::Value(), ReachabilityStatus::None},
      {"no status", base::Value::dictionary(), ReachabilityStatus::None},
      {"a number no status has", base::Value::dictionary({{ZunoNetworkReachabilityStatusKey, 7}}),
       ReachabilityStatus::Undetermined},
      {"below every status", base::Value::dictionary({{ZunoNetworkReachabilityStatusKey, -9}}),
       ReachabilityStatus::Undetermined},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reachabilityStatusOf(c.info), c.status) << c.what;
}

}  // namespace
