#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/AppFolders.h"
#include "platform/base/Crypto.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileUtil.h"
#include "platform/base/ProcessEnd.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Value.h"
#include "support/TestSupport.h"

namespace base {
namespace {

// Runs `work` over and over, for good, on `threads` of the global queue's threads; answers once
// each of them has run it once.
void keepWorkingOnThreads(int threads, const std::function<void(int thread)>& work) {
  std::atomic<int> started{0};
  for (int t = 0; t < threads; ++t)
    DispatchQueue::global()->async([&started, work, t] {
      bool counted = false;
      for (;;) {
        work(t);
        if (!std::exchange(counted, true))
          ++started;
      }
    });
  while (started.load() < threads)
    std::this_thread::yield();
}

// Requests still on their way when a program is done: the queues' threads digest with the
// crypto library over and over, as requests sign their queries. The process still ends with its
// own status every time. Ended through exit(), the crypto library's exit handler frees its
// tables under the digests and nearly every end here dies of SIGSEGV or SIGBUS (as a shuffled
// suite did after its last test passed, while the tab panel's page requests were still under
// way). Counted: each child ends once every thread has digested, and many children end so.
TEST(ProcessEndDeathTest, WorkStillRunningOnOtherThreadsDoesNotSpoilTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int kEnds = 20, kThreads = 4;
  for (int end = 0; end < kEnds; ++end) {
    SCOPED_TRACE(end);
    EXPECT_EXIT(
        {
          keepWorkingOnThreads(
              kThreads, [](int) { (void)Crypto::md5Hex(std::string_view("sign=the query")); });
          endProcess(7);
        },
        testing::ExitedWithCode(7), "");
  }
}

// What outlives the process is written before it ends: the settings changed last. (The child
// is a fork, so that it writes into this test's home.)
TEST(ProcessEndDeathTest, TheSettingsAreWrittenBeforeTheEnd) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testsupport::TempDir home;
  EXPECT_EXIT(
      {
        AppFolders::setHome(home.path());
        UserDefaults::standardUserDefaults().setObject("kept", Value("last words"));
        endProcess(0);
      },
      testing::ExitedWithCode(0), "");
  AppFolders::setHome(home.path());
  UserDefaults::resetSharedInstancesForTesting(false);
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("kept"), "last words");
  UserDefaults::resetSharedInstancesForTesting(false);
  AppFolders::setHome({});
}

// Files being written atomically on other threads when the process ends (the settings, a
// picture for the cache, four megabytes each over and over) leave no temporary file behind:
// ended through _exit, a write in the middle leaves its ".NAME.tmp-XXXXXX" in its folder for
// good. Each child ends once every thread has written its file once; many children end so.
TEST(ProcessEndDeathTest, AtomicWritesUnderWayLeaveNoTemporaryFileBehind) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int kEnds = 20, kThreads = 4;
  // Made by each child, not here: a child runs this test afresh up to its end, and a folder made
  // here would be one of its own, left behind.
  const std::filesystem::path folder =
      testsupport::folderOfTestProcess("castnova-ending-writes", ::getpid());
  for (int end = 0; end < kEnds; ++end) {
    SCOPED_TRACE(end);
    EXPECT_EXIT(
        {
          const std::filesystem::path shared =
              testsupport::folderOfTestProcess("castnova-ending-writes", ::getppid());
          std::filesystem::create_directories(shared);
          const std::string data(size_t{4} << 20, 'x');
          keepWorkingOnThreads(kThreads, [&data, shared](int t) {
            FileUtil::writeFileAtomically(shared / ("file" + std::to_string(t)), data, 0600,
                                          nullptr, FileUtil::Flush::Later);
          });
          endProcess(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::temporaryFilesUnder(folder), std::vector<std::string>{});
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace base
