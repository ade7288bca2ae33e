// The crash reporter's stand-in: starting and stopping from different threads at once, and the
// report of a main-thread stall, which says how long the stall lasted.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/base/AppFolders.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/CrashReporter.h"
#include "tests/support/TestSupport.h"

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

// The text of the process's `n`th stall report ("" while there is none).
std::string stallReport(int n) {
  std::error_code ec;
  std::string text;
  const std::string ending = "-" + std::to_string(n) + ".txt";
  for (const auto& entry :
       std::filesystem::directory_iterator(sdk::CrashReporter::reportFolder(), ec)) {
    if (!entry.path().filename().string().ends_with(ending))
      continue;
    std::ifstream in(entry.path());
    std::stringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  return text;
}

double secondsWithoutAnswer(const std::string& report) {
  const std::string label = "seconds without an answer: ";
  const size_t at = report.find(label);
  return at == std::string::npos ? -1 : std::stod(report.substr(at + label.size()));
}

// The report is written as the stall passes the time-out; the moment it passes says nothing of
// how long the main thread was gone, so the report is written again once the main thread
// answers, with the whole stall.
TEST(CrashReporterTest, AStallReportSaysHowLongTheStallLastedOnceItEnds) {
  testsupport::TempDir home;
  base::AppFolders::setHome(home.path());
  sdk::CrashReporterConfig config;
  config.blockMonitorEnable = true;
  config.blockMonitorTimeout = 0.05;
  auto& reporter = sdk::CrashReporter::shared();
  const int first = reporter.stallReportCount() + 1;
  reporter.start("app", config);
  // The main thread (this one) gives no sign of life until the stall has been reported.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string during;
  while (during.empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
    if (reporter.stallReportCount() >= first)
      during = stallReport(first);
  }
  ASSERT_NE(during.find("stall: under way"), std::string::npos) << during;
  std::string after;
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        after = stallReport(first);
        return after.find("stall: ended") != std::string::npos;
      },
      30))
      << after;
  reporter.stop();
  base::AppFolders::setHome({});
  // The whole stall: at least what had passed when it was first reported.
  EXPECT_GE(secondsWithoutAnswer(after), secondsWithoutAnswer(during)) << after;
  EXPECT_GT(secondsWithoutAnswer(during), config.blockMonitorTimeout) << during;
}

}  // namespace
