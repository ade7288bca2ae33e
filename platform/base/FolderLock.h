#pragma once

#include <filesystem>
#include <string>

namespace base {

// One process at a time on a folder: holds an exclusive flock on FOLDER/FILE while it lives,
// with the holder's process id written in the file for the one that is turned away. The kernel
// lets the lock go when the holder ends, however it ends, so a killed holder leaves nothing
// stale behind. A second lock on the same file is refused within one process too (each lock is
// a file opened anew). Made and dropped on any one thread.
class FolderLock {
 public:
  enum class Outcome {
    Held,
    InUse,       // another holder has it
    Unavailable  // the folder or file cannot be made or opened (a folder or a link in the
                 // file's place): why() says why
  };

  FolderLock(const std::filesystem::path& folder, const std::string& fileName);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // The process that holds it, as it wrote itself in the file; 0 when that cannot be read.
  long holder() const { return holder_; }
  // Why it is not Held.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::Unavailable;
  long holder_ = 0;
  std::string why_;
};

}  // namespace base
