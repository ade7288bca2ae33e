#include "app/ZunoAppMain.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/RemoteApplication.h"
#include "app/ZunoAppDelegate.h"
#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/FolderLock.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"

namespace {

// The folders of the home that the app's atomic writes write in, each only in itself: the
// settings (and the probe of whether they can be kept), the picture cache, the report queues,
// the splash component installed and the one being fetched.
std::vector<std::filesystem::path> foldersWrittenAtomically() {
  return {
      "Library/Preferences",
      "Library/Caches/ZunoWebImageCache",
      "Documents/report",
      "Documents/core_components/splash",
      "Documents/core_temp_components/splash",
  };
}

}  // namespace

int ZunoAppMain::run(const host::Options& options) {
  base::Memory::keepFewFreeBlocks();
  // Two apps on one home would each write their own login and settings over the other's. A
  // home that cannot be locked cannot keep settings either, which the launch tells.
  const auto home = base::AppFolders::home();
  const base::FolderLock homeLock(home, kHomeLockFileName);
  if (homeLock.outcome() == base::FolderLock::Outcome::InUse) {
    base::Log::write("castnova: the app home " + home.string() +
                     " is in use by another castnova (process " +
                     std::to_string(homeLock.holder()) +
                     "); stop that one, or give this one a home of its own with CASTNOVA_HOME");
    return kHomeInUseExitCode;
  }
  // The home is this app's alone now: a temporary file of an atomic write in the folders it
  // writes in is what an earlier run left when it was ended in the middle of one (a second
  // Ctrl+C, a kill). Only there: a Library or Documents that is a link to a folder elsewhere
  // leads to files that are not the app's.
  if (homeLock.outcome() == base::FolderLock::Outcome::Held)
    base::FileUtil::removeAbandonedTemporaryFiles(home, foldersWrittenAtomically());
  // The app's log keeps what the terminal is spared (the repeats of an outage, the libraries'
  // remarks). Without it those are lost, which costs the run nothing.
  const auto logs = base::AppFolders::library() / "Logs";
  if (base::FileUtil::makeFolders(logs, 0700))
    base::Log::setFile(logs / kLogFileName);
  auto& app = ui::Application::makeShared<RemoteApplication>();
  app.setDelegate(std::make_shared<ZunoAppDelegate>());
  const int code = host::run(app, options);
  base::Log::setFile({});
  return code;
}
