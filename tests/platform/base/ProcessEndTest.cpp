#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "platform/base/AppFolders.h"
#include "platform/base/Crypto.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/ProcessEnd.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Value.h"
#include "support/TestSupport.h"

namespace base {
namespace {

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
          std::atomic<int> digesting{0};
          for (int t = 0; t < kThreads; ++t)
            DispatchQueue::global()->async([&digesting] {
              bool counted = false;
              for (;;) {
                (void)Crypto::md5Hex(std::string_view("sign=the query"));
                if (!std::exchange(counted, true))
                  ++digesting;
              }
            });
          while (digesting.load() < kThreads)
            std::this_thread::yield();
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

}  // namespace
}  // namespace base
