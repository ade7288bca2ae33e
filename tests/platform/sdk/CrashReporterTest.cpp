// The crash reporter's stand-in: starting and stopping from different threads at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/sdk/CrashReporter.h"

namespace {

// A start that lands while a stop is joining the stall watcher used to revive that watcher, and
// the stop then waited for it for ever. Many rounds make the overlap all but certain.
TEST(CrashReporterTest, AStartDuringAStopNeverHangsTheStop) {
  sdk::CrashReporterConfig config;
  config.blockMonitorEnable = true;
  config.blockMonitorTimeout = 0.05;
  auto& reporter = sdk::CrashReporter::shared();
  auto rounds = std::async(std::launch::async, [&] {
    for (int i = 0; i < 300; ++i) {
      reporter.start("app", config);
      std::thread starter([&] { reporter.start("app", config); });
      reporter.stop();
      starter.join();
      reporter.stop();
    }
  });
  ASSERT_EQ(rounds.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "a stop never returned";
  EXPECT_FALSE(reporter.isStarted());
}

}  // namespace
