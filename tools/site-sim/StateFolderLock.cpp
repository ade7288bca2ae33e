/*
 * Takes a base::FolderLock on the folder's site-state.lock file.
 */
#include "site-sim/StateFolderLock.h"

namespace sitesim {

StateFolderLock::StateFolderLock(const std::filesystem::path& folder) : lock_(folder, kFileName) {}

}  // namespace sitesim
