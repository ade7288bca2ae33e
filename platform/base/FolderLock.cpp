#include "platform/base/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/FileUtil.h"

namespace base {

FolderLock::FolderLock(const std::filesystem::path& folder, const std::string& fileName) {
  if (!FileUtil::makeFolders(folder, 0700, &why_))
    return;
  const std::filesystem::path path = folder / fileName;
  // Neither a link (it could lead anywhere) nor a folder can stand for the lock.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    const int code = errno;
    why_ = path.string() + (code == ELOOP    ? " is a link"
                            : code == EISDIR ? " is a folder"
                                             : std::string(": ") + std::strerror(code));
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    why_ = "cannot lock " + path.string() + ": " + std::strerror(code);
    if (code == EWOULDBLOCK) {
      outcome_ = Outcome::InUse;
      char text[32] = {};
      if (::pread(fd_, text, sizeof text - 1, 0) > 0)
        holder_ = std::strtol(text, nullptr, 10);
    }
    ::close(fd_);
    fd_ = -1;
    return;
  }
  outcome_ = Outcome::Held;
  holder_ = static_cast<long>(::getpid());
  const std::string text = std::to_string(holder_) + "\n";
  // A failed write costs only the process id in the message of the one turned away.
  [[maybe_unused]] const bool written =
      ::ftruncate(fd_, 0) == 0 &&
      ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

FolderLock::~FolderLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace base
