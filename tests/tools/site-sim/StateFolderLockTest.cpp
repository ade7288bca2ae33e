// One simulator at a time on a state folder: a second is turned away and told which process
// holds it; the lock goes with its holder, so the next one gets it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "site-sim/StateFolderLock.h"
#include "support/TestSupport.h"

namespace {

using sitesim::StateFolderLock;

TEST(StateFolderLockTest, ASecondHolderIsTurnedAwayUntilTheFirstLetsGo) {
  testsupport::TempDir folder;
  const auto state = folder.path() / "state";  // made by the lock
  std::optional<StateFolderLock> first(state);
  EXPECT_EQ(first->outcome(), StateFolderLock::Outcome::Held);
  {
    const StateFolderLock second(state);
    EXPECT_EQ(second.outcome(), StateFolderLock::Outcome::InUse);
    EXPECT_EQ(second.holder(), static_cast<long>(::getpid()));
  }
  EXPECT_EQ(StateFolderLock(folder.path() / "other").outcome(), StateFolderLock::Outcome::Held)
      << "another folder is free";
  first.reset();
  EXPECT_EQ(StateFolderLock(state).outcome(), StateFolderLock::Outcome::Held);
}

// A folder that cannot be made, or a lock that cannot be taken, is not one held by another
// simulator: it says why.
TEST(StateFolderLockTest, AFolderThatCannotBeMadeIsUnavailableNotInUse) {
  testsupport::TempDir folder;
  const auto file = folder.path() / "a-file";
  { std::ofstream(file) << "x"; }
  EXPECT_EQ(StateFolderLock(file / "state").outcome(), StateFolderLock::Outcome::Unavailable);
  std::filesystem::create_directories(folder.path() / "state" / StateFolderLock::kFileName);
  const StateFolderLock inFolder(folder.path() / "state");
  EXPECT_EQ(inFolder.outcome(), StateFolderLock::Outcome::Unavailable);
  EXPECT_NE(inFolder.why().find("is a folder"), std::string::npos) << inFolder.why();
}

}  // namespace
