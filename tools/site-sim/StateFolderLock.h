#pragma once

#include <filesystem>
#include <string>

#include "platform/base/FolderLock.h"

namespace sitesim {

// One simulator at a time on a state folder: holds an exclusive flock on FOLDER/site-state.lock
// while it lives (base::FolderLock), with the holder's process id written in the file for the
// one that is turned away. A killed simulator leaves nothing stale behind.
class StateFolderLock {
 public:
  static constexpr const char* kFileName = "site-state.lock";
  using Outcome = base::FolderLock::Outcome;

  explicit StateFolderLock(const std::filesystem::path& folder);

  Outcome outcome() const { return lock_.outcome(); }
  // The process that holds it, as it wrote itself in the file; 0 when that cannot be read.
  long holder() const { return lock_.holder(); }
  // Why it is Unavailable.
  const std::string& why() const { return lock_.why(); }

 private:
  base::FolderLock lock_;
};

}  // namespace sitesim
