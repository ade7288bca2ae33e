#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Small file-system helpers that report failure instead of throwing. Every call that can fail
// takes an optional `error` that receives a short text naming the path and the cause.
class FileUtil {
 public:
  using Path = std::filesystem::path;

  // Files larger than this are refused by readFile unless a larger limit is given.
  static constexpr uint64_t kDefaultReadLimit = 256ull * 1024 * 1024;

  static bool exists(const Path& path);
  static bool isFolder(const Path& path);
  static bool isFile(const Path& path);

  // Creates the folder and any missing parents with `mode` (parents that already exist keep
  // theirs). True when the folder exists afterwards.
  static bool makeFolders(const Path& path, mode_t mode = 0700, std::string* error = nullptr);

  // Removes a file or a whole folder tree. True when nothing is left (also when nothing was
  // there).
  static bool remove(const Path& path, std::string* error = nullptr);

  // Renames `from` to `to`, replacing a file at `to`; falls back to copy and remove across
  // file systems.
  static bool move(const Path& from, const Path& to, std::string* error = nullptr);

  // Why a read failed, its kind as a value beside the text, so that a caller who tells the
  // kinds apart (a missing file is no fault where a file that cannot be read is) never parses
  // words.
  struct ReadError {
    enum class Kind {
      Missing,         // nothing there, or a part of the path is no folder
      NotRegularFile,  // a folder, a FIFO, a device, a refused link
      TooLarge,        // beyond the limit, or grew past it while being read
      Unreadable,      // there, but its open or read failed (permissions, a failing disk)
    };
    Kind kind = Kind::Unreadable;
    std::string text;   // names the path and the cause, as every `error` here does
    std::string cause;  // the system's words for the open or read that failed, else ""
    uint64_t size = 0;  // TooLarge: the file's size, or 0 when it grew past the limit
  };

  // Whether a read goes on through a link at the path's end to the file it names. Refuse where
  // the file's place could hold a link put there by someone else, to any file of the machine.
  enum class Links { Follow, Refuse };

  // The whole content of a regular file; nullopt when missing, unreadable, not a regular
  // file (with Links::Refuse, also a link) or larger than `limit`.
  static std::optional<std::string> readFile(const Path& path,
                                             std::string* error = nullptr,
                                             uint64_t limit = kDefaultReadLimit,
                                             Links links = Links::Follow);
  static std::optional<std::string> readFile(const Path& path,
                                             ReadError& error,
                                             uint64_t limit = kDefaultReadLimit,
                                             Links links = Links::Follow);

  // Whether a write waits until the disk has it (Now), or leaves that to the system's own
  // write-back, or to a later flushToDisk of the file (Later): a write that must not wait long,
  // whose file need not outlive a crash of the machine straight after.
  enum class Flush { Now, Later };

  // Writes `data` to a temporary file next to `path` created with `mode`, flushes it to disk
  // (with Flush::Now) and renames it over `path`: a reader sees the old content or the new one,
  // never a part. The final file has exactly `mode`, whatever the umask.
  static bool writeFileAtomically(const Path& path,
                                  std::string_view data,
                                  mode_t mode = 0600,
                                  std::string* error = nullptr,
                                  Flush flush = Flush::Now);
  // The temporary files of the atomic writes under way are removed, and every atomic write
  // from now on fails without making one: for the very end of a process that ends without
  // waiting for its other threads, whose writes could not finish anyway. Any thread, and
  // async-signal-safe: a signal's handler that ends the process at once may call it. A write
  // that another thread is making the name of its file in is waited for a moment only (that
  // thread may be stopped there, or blocked in the file system): past that its file, if made,
  // may stay behind, for the next start's removeAbandonedTemporaryFiles.
  static void abandonAtomicWrites();
  // Removes the temporary files (".NAME.tmp-XXXXXX") that atomic writes left behind when their
  // process ended in the middle of one, from the folders `written` (each relative to `home`):
  // for folders no other process writes to, as their one writer starts. Only the regular files
  // standing in those folders themselves go, never one below them. The home is taken as named;
  // below it no link is followed, at any level (a Library that is a link to a folder elsewhere
  // leaves that folder alone, and so does a link named like a temporary file), and a folder
  // that would lead out of the home ("..", an absolute path) is passed over. Answers how many
  // it removed.
  static size_t removeAbandonedTemporaryFiles(const Path& home, const std::vector<Path>& written);

  // Writes all of `data` to `fd`, going on after a partial write or an interrupted one. False
  // on an error, which errno names. Async-signal-safe: no stdio, nothing allocated.
  static bool writeAll(int fd, std::string_view data);

  // Called by every atomic write between taking its slot among the writes under way and making
  // its temporary file, on the writing thread: tests hold a write there. Null for none.
  static void setBeforeMakingTemporaryFileForTesting(void (*pause)());

  // Flushes a file written with Flush::Later, and the folder that holds its name, to disk. A
  // file that is gone by now is no error.
  static bool flushToDisk(const Path& path, std::string* error = nullptr);

  // Names (not paths) of the entries of a folder, sorted; empty when it cannot be read.
  static std::vector<std::string> listFolder(const Path& path, std::string* error = nullptr);

  // The permission bits of a file or folder (e.g. 0600), or nullopt when it does not exist.
  static std::optional<mode_t> permissions(const Path& path);
};

}  // namespace base
