#pragma once

#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TestSupport.h"

// A fresh, temporary app home for the settings store: nothing stored, no shared instances.
// restart() drops the in-memory state as a process restart would and reads the files again.
class ZunoTestHome {
 public:
  ZunoTestHome() {
    base::AppFolders::setHome(dir_.path());
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
  }
  ~ZunoTestHome() {
    base::UserDefaults::resetSharedInstancesForTesting(false);
    ZunoLiveConfig::resetSharedForTesting();
    base::AppFolders::setHome({});
  }
  ZunoTestHome(const ZunoTestHome&) = delete;
  ZunoTestHome& operator=(const ZunoTestHome&) = delete;

  // A normal exit and a new launch (`synchronizeFirst` false: a crash that loses unwritten
  // values).
  void restart(bool synchronizeFirst = true) {
    base::UserDefaults::resetSharedInstancesForTesting(synchronizeFirst);
    ZunoLiveConfig::resetSharedForTesting();
  }

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  testsupport::TempDir dir_;
};
