#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

namespace danmakubench {

// Settings in a throw-away home, and no network: the pages send no request. Once a process.
inline void prepareHome() {
  static bool done = false;
  if (done)
    return;
  done = true;
  base::RunLoop::main().bindToCurrentThread();
  const auto home =
      std::filesystem::temp_directory_path() / ("castnova-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  base::AppFolders::setHome(home);
  base::UserDefaults::resetSharedInstancesForTesting(false);
  ZunoLiveConfig::resetSharedForTesting();
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
}

}  // namespace danmakubench
