#pragma once

#include <filesystem>
#include <string>

namespace sitesim {

// One simulator at a time on a state folder: holds an exclusive flock on FOLDER/site-state.lock
// while it lives, with the holder's process id written in the file for the one that is turned
// away. The kernel lets the lock go when the holder ends, however it ends, so a killed
// simulator leaves nothing stale behind.
class StateFolderLock {
 public:
  static constexpr const char* kFileName = "site-state.lock";

  enum class Outcome {
    Held,
    InUse,       // another process holds it
    Unavailable  // the folder or file cannot be made or opened (a folder or a link in the
                 // file's place): why() says why
  };

  explicit StateFolderLock(const std::filesystem::path& folder);
  ~StateFolderLock();
  StateFolderLock(const StateFolderLock&) = delete;
  StateFolderLock& operator=(const StateFolderLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // The process that holds it, as it wrote itself in the file; 0 when that cannot be read.
  long holder() const { return holder_; }
  // Why it is Unavailable.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::Unavailable;
  long holder_ = 0;
  std::string why_;
};

}  // namespace sitesim
