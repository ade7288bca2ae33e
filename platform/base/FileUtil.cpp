#include "platform/base/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace base {

namespace {

// The temporary files of the atomic writes under way, so that the process's end can take
// them away, however it comes: in slots that a signal's handler may read (no lock, nothing
// allocated). Once the end has come no write makes another. A write that finds no free slot
// (more than kWriteSlots at once, or a path longer than a slot) goes on unrecorded.
struct WriteSlot {
  // Free (0), taken by the thread of this id while its write makes its file, or Named (-1)
  // once `path` names it.
  std::atomic<pid_t> state{0};
  // Whether `path` holds the write's name, or the pattern its name is being made in: the
  // making thread's own handler may find it there before the slot is Named.
  std::atomic<bool> holdsName{false};
  char path[PATH_MAX];
  void release() {
    holdsName.store(false);
    state.store(0);
  }
};
constexpr pid_t kSlotFree = 0, kSlotNamed = -1;
constexpr size_t kWriteSlots = 64;
WriteSlot gWriteSlots[kWriteSlots];
std::atomic<bool> gWritesAbandoned{false};
std::atomic<void (*)()> gBeforeMakingTemporaryFile{nullptr};
// How long the end waits, all slots together, for writes making their names: that takes a
// write microseconds, unless its thread is stopped there or the file system does not answer,
// and then no wait would be long enough.
constexpr int64_t kNamingWaitNanoseconds = 100'000'000;

// The machine's monotonic time, as a signal's handler may read it (base::Clock may take a lock,
// and may be a test's manual clock that never moves while the handler spins).
int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

WriteSlot* takeWriteSlot() {
  const pid_t self = ::gettid();
  for (WriteSlot& slot : gWriteSlots) {
    pid_t free = kSlotFree;
    if (slot.state.compare_exchange_strong(free, self))
      return &slot;
  }
  return nullptr;
}

// A temporary file's name, as writeFileAtomically makes it: "." NAME ".tmp-" and six
// characters that mkstemp chose.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryChosen = 6;

bool isAbandonedTemporaryName(std::string_view name) {
  if (name.size() < 1 + 1 + kTemporaryMark.size() + kTemporaryChosen || name[0] != '.')
    return false;
  const size_t mark = name.size() - kTemporaryChosen - kTemporaryMark.size();
  return name.substr(mark, kTemporaryMark.size()) == kTemporaryMark;
}

void setError(std::string* error, const std::string& what, const FileUtil::Path& path, int code) {
  if (error)
    *error = what + " " + path.string() + ": " + std::strerror(code);
}

void setError(std::string* error,
              const std::string& what,
              const FileUtil::Path& path,
              const std::error_code& ec) {
  if (error)
    *error = what + " " + path.string() + ": " + ec.message();
}

// Makes the names in `folder` (a rename into it) durable.
void syncFolder(const FileUtil::Path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool FileUtil::exists(const Path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool FileUtil::isFolder(const Path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtil::isFile(const Path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileUtil::makeFolders(const Path& path, mode_t mode, std::string* error) {
  if (path.empty()) {
    if (error)
      *error = "cannot make a folder with an empty path";
    return false;
  }
  if (isFolder(path))
    return true;
  const Path parent = path.parent_path();
  if (!parent.empty() && parent != path && !isFolder(parent)) {
    if (!makeFolders(parent, mode, error))
      return false;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    const int code = errno;
    if (code == EEXIST && isFolder(path))
      return true;
    setError(error, "cannot make folder", path, code);
    return false;
  }
  // mkdir applies the umask; the caller asked for exactly `mode`.
  ::chmod(path.c_str(), mode);
  return true;
}

bool FileUtil::remove(const Path& path, std::string* error) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) {
    setError(error, "cannot remove", path, ec);
    return false;
  }
  return true;
}

bool FileUtil::move(const Path& from, const Path& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) == 0)
    return true;
  const int code = errno;
  if (code != EXDEV) {
    setError(error, "cannot move " + from.string() + " to", to, code);
    return false;
  }
  std::error_code ec;
  std::filesystem::copy(
      from, to,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  if (ec) {
    setError(error, "cannot copy " + from.string() + " to", to, ec);
    return false;
  }
  return remove(from, error);
}

std::optional<std::string> FileUtil::readFile(const Path& path,
                                              std::string* error,
                                              uint64_t limit,
                                              Links links) {
  ReadError why;
  std::optional<std::string> out = readFile(path, why, limit, links);
  if (!out && error)
    *error = std::move(why.text);
  return out;
}

std::optional<std::string> FileUtil::readFile(const Path& path,
                                              ReadError& error,
                                              uint64_t limit,
                                              Links links) {
  auto fail = [&](ReadError::Kind kind, std::string text, int code = 0) {
    error.kind = kind;
    error.text = std::move(text);
    error.cause = code ? std::strerror(code) : "";
    if (code)
      error.text += ": " + error.cause;
    return std::nullopt;
  };
  // Non-blocking, so that a FIFO (or a device) put where a file belongs is refused below
  // instead of waiting for a writer; reads of a regular file are not affected.
  const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow);
  if (fd < 0) {
    const int code = errno;
    if (code == ELOOP && links == Links::Refuse)
      return fail(ReadError::Kind::NotRegularFile, "a link, not a file: " + path.string());
    return fail(
        code == ENOENT || code == ENOTDIR ? ReadError::Kind::Missing : ReadError::Kind::Unreadable,
        "cannot open " + path.string(), code);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(ReadError::Kind::NotRegularFile, "not a regular file: " + path.string());
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    error.size = static_cast<uint64_t>(st.st_size);
    return fail(ReadError::Kind::TooLarge, "file too large: " + path.string() + " (" +
                                               std::to_string(st.st_size) + " bytes, at most " +
                                               std::to_string(limit) + ")");
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      const int code = errno;
      ::close(fd);
      return fail(ReadError::Kind::Unreadable, "cannot read " + path.string(), code);
    }
    if (n == 0)
      break;
    if (out.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      error.size = 0;
      return fail(ReadError::Kind::TooLarge, "file too large: " + path.string());
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

bool FileUtil::writeFileAtomically(const Path& path,
                                   std::string_view data,
                                   mode_t mode,
                                   std::string* error,
                                   Flush flush) {
  if (path.filename().empty()) {
    if (error)
      *error = "not a file path: " + path.string();
    return false;
  }
  Path folder = path.parent_path();
  if (folder.empty())
    folder = ".";
  // mkstemp creates the file 0600 and only we can open it until the rename.
  std::string pattern = (folder / ("." + path.filename().string() + std::string(kTemporaryMark) +
                                   std::string(kTemporaryChosen, 'X')))
                            .string();
  // However the write ends, its temporary file is no longer the process end's to remove.
  struct Recorded {
    WriteSlot* slot = takeWriteSlot();
    ~Recorded() {
      if (slot)
        slot->release();
    }
  } recorded;
  // Taken before this look: an end that comes after it waits for the slot to be named.
  if (gWritesAbandoned.load()) {
    if (error)
      *error = "the process is ending: " + path.string() + " is not written";
    return false;
  }
  // The name is made in the slot itself: a signal whose handler interrupts this thread between
  // the file's making and its naming finds it there.
  char* name = pattern.data();
  if (recorded.slot && pattern.size() < sizeof recorded.slot->path) {
    std::memcpy(recorded.slot->path, pattern.c_str(), pattern.size() + 1);
    recorded.slot->holdsName.store(true);
    name = recorded.slot->path;
  }
  if (auto* pause = gBeforeMakingTemporaryFile.load())
    pause();
  int fd = ::mkostemp(name, O_CLOEXEC);
  // An end that gave up waiting for this write (it was held before making the file) has been
  // and gone: the file is not left for the next start to find.
  if (fd >= 0 && gWritesAbandoned.load()) {
    ::close(fd);
    ::unlink(name);
    fd = -1;
    errno = ECANCELED;
  }
  if (recorded.slot) {
    if (fd >= 0 && name == recorded.slot->path) {
      pattern = recorded.slot->path;
      recorded.slot->state.store(kSlotNamed);
    } else {
      recorded.slot->release();
      recorded.slot = nullptr;
    }
  }
  if (fd < 0) {
    setError(error, "cannot create a temporary file in", folder, errno);
    return false;
  }
  auto fail = [&](const char* what, int code) {
    ::close(fd);
    ::unlink(pattern.c_str());
    setError(error, what, path, code);
    return false;
  };
  if (::fchmod(fd, mode) != 0)
    return fail("cannot set the mode of", errno);
  if (!writeAll(fd, data))
    return fail("cannot write", errno);
  if (flush == Flush::Now && ::fsync(fd) != 0)
    return fail("cannot flush", errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(pattern.c_str());
    setError(error, "cannot close", path, code);
    return false;
  }
  if (::rename(pattern.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(pattern.c_str());
    setError(error, "cannot replace", path, code);
    return false;
  }
  // Make the rename itself durable.
  if (flush == Flush::Now)
    syncFolder(folder);
  return true;
}

void FileUtil::abandonAtomicWrites() {
  gWritesAbandoned.store(true);
  // Another thread's write making its file names it in a moment, or gives up (waited for by
  // spinning: a signal's handler may do no more, and for a while only: the thread may be stopped
  // there); this thread's own, when a handler interrupted it there, may have made one, whose
  // name its slot then holds. One that has its file open goes on into the unlinked file, and its
  // rename then fails. One still making its name when the wait is over may have made the file
  // already: its name, random, is removed at a venture.
  const pid_t self = ::gettid();
  const int64_t giveUpAt = monotonicNanoseconds() + kNamingWaitNanoseconds;
  for (WriteSlot& slot : gWriteSlots) {
    pid_t state = slot.state.load();
    while (state > 0 && state != self && monotonicNanoseconds() < giveUpAt)
      state = slot.state.load();
    if (state == kSlotNamed || (state > 0 && slot.holdsName.load()))
      ::unlink(slot.path);
  }
}

namespace {

// The folder `relative` below the open folder `home`, opened one level after another without
// following a link at any of them; -1 when it is missing, a link, no folder, or would lead out
// of the home.
int openFolderBelow(int home, const FileUtil::Path& relative) {
  if (relative.empty() || relative.is_absolute())
    return -1;
  int fd = ::dup(home);
  for (const FileUtil::Path& part : relative) {
    if (fd < 0)
      return -1;
    if (part.empty() || part == ".")
      continue;
    const int next =
        part == ".." ? -1
                     : ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// Removes the temporary files standing in the open folder `folder`: regular files only, never a
// link named like one, nor anything below.
size_t removeTemporaryFilesIn(int folder) {
  const int listing = ::dup(folder);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0)
      ::close(listing);
    return 0;
  }
  // Named first and removed after: a folder's listing is not changed while it is read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (isAbandonedTemporaryName(entry->d_name))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  size_t removed = 0;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::unlinkat(folder, name.c_str(), 0) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace

size_t FileUtil::removeAbandonedTemporaryFiles(const Path& home, const std::vector<Path>& written) {
  const int homeFd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (homeFd < 0)
    return 0;
  size_t removed = 0;
  for (const Path& relative : written) {
    const int folder = openFolderBelow(homeFd, relative);
    if (folder < 0)
      continue;
    removed += removeTemporaryFilesIn(folder);
    ::close(folder);
  }
  ::close(homeFd);
  return removed;
}

void FileUtil::setBeforeMakingTemporaryFileForTesting(void (*pause)()) {
  gBeforeMakingTemporaryFile.store(pause);
}

bool FileUtil::writeAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool FileUtil::flushToDisk(const Path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT)
      return true;
    setError(error, "cannot open", path, errno);
    return false;
  }
  if (::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    setError(error, "cannot flush", path, code);
    return false;
  }
  ::close(fd);
  Path folder = path.parent_path();
  syncFolder(folder.empty() ? Path(".") : folder);
  return true;
}

std::vector<std::string> FileUtil::listFolder(const Path& path, std::string* error) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  if (ec) {
    setError(error, "cannot list", path, ec);
    return names;
  }
  // Range-for would throw on a failing step; step by hand with an error code instead.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec)
      break;
    names.push_back(it->path().filename().string());
  }
  if (ec)
    setError(error, "cannot list", path, ec);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<mode_t> FileUtil::permissions(const Path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return static_cast<mode_t>(st.st_mode & 07777);
}

}  // namespace base
