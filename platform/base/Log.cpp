/*
 * Every line goes through one place: write flattens line breaks, gives the line to the sink set by
 * setSink or else to standard error, then to the log file, while detail goes to the file alone.
 * The sink, the open file and the bytes written to it this run sit behind one lock in a LogState
 * that is never freed, so a line written at exit still finds them. writeOnce and detailOnce share
 * one set of keys, so a key used by either is spent for both.
 */
#include "platform/base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"

namespace base {

namespace {
struct LogState {
  CheckedMutex mutex;
  std::function<void(const std::string&)> sink GUARDED_BY(mutex);
  std::FILE* file GUARDED_BY(mutex) = nullptr;
  size_t fileBytes GUARDED_BY(mutex) = 0;
};

LogState& state() {
  static auto* s = new LogState;  // lives for the process: lines may come at exit
  return *s;
}

// The keys writeOnce has written.
struct OnceKeys {
  CheckedMutex mutex;
  std::set<std::string> written GUARDED_BY(mutex);
};

OnceKeys& onceKeys() {
  static auto* keys = new OnceKeys;  // as state(): a line may come at exit
  return *keys;
}
// Whether `key` is given for the first time in the process.
bool firstTimeFor(const std::string& key) {
  std::lock_guard lock(onceKeys().mutex);
  // insert answers true only for a key not yet in the set; keys are never removed, so the set
  // grows by one for each distinct key.
  return onceKeys().written.insert(key).second;
}

// Line breaks inside a line become spaces.
std::string oneLine(std::string line) {
  for (char& c : line) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  return line;
}

void toTerminal(const std::string& flat) {
  std::fputs((flat + '\n').c_str(), stderr);
  std::fflush(stderr);
}

// "2026-12-14 22:35:31 " for the wall time now, in UTC.
std::string timestamp() {
  const double now = Clock::current().wallTime();
  // A NaN or infinite wall time is stamped as the epoch instead of being cast to an integer.
  const std::time_t seconds = std::isfinite(now) ? static_cast<std::time_t>(now) : 0;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // The stamp is 20 characters, well inside the 32 of `text`; strftime answers 0 when it does not
  // fit, which leaves the stamp empty.
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &utc);
  return std::string(text, n);
}

void toFile(const std::string& flat) {
  const std::string line = timestamp() + flat + '\n';
  std::lock_guard lock(state().mutex);
  std::FILE* file = state().file;
  size_t& written = state().fileBytes;
  // With no file open, or once the cap is reached, lines are dropped here.
  if (!file || written >= Log::kFileMaxBytes)
    return;
  // With 8388600 of the 8388608 bytes written, a 30-byte line would pass the cap, so the notice
  // goes in instead and `written` is pinned at the cap; the notice is not counted, so the file may
  // end slightly past it.
  if (written + line.size() > Log::kFileMaxBytes) {
    const std::string full = timestamp() + "log: the log is full for this run\n";
    std::fputs(full.c_str(), file);
    written = Log::kFileMaxBytes;
  } else {
    std::fputs(line.c_str(), file);
    written += line.size();
  }
  std::fflush(file);
}
}  // namespace

void Log::write(const std::string& line) {
  // The sink is copied under the lock and called after it is let go, so a sink that logs or calls
  // setSink does not wait on a lock its own thread holds.
  const std::string flat = oneLine(line);
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(state().mutex);
    sink = state().sink;
  }
  if (sink)
    sink(flat);
  else
    toTerminal(flat);
  toFile(flat);
}

void Log::detail(const std::string& line) {
  toFile(oneLine(line));
}

bool Log::detailOnce(const std::string& key, const std::string& line) {
  if (!firstTimeFor(key))
    return false;
  detail(line);
  return true;
}

std::string Log::setFile(const std::filesystem::path& path) {
  std::FILE* opened = nullptr;
  std::string problem;
  if (!path.empty()) {
    std::error_code ec;
    // A missing file sets `ec` and reads as the largest size, so the `ec` check keeps it from
    // being renamed; a rename that fails is ignored and the big file is appended to.
    if (std::filesystem::file_size(path, ec) > kFileRotateBytes && !ec) {
      std::filesystem::path older = path;
      older += ".1";
      std::filesystem::rename(path, older, ec);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
      problem = path.string() + ": " + std::generic_category().message(errno);
    } else {
      opened = ::fdopen(fd, "a");
      // fdopen failed, so the descriptor is closed here.
      if (!opened) {
        problem = path.string() + ": " + std::generic_category().message(errno);
        ::close(fd);
      }
    }
  }
  // Even when the path is empty or the file cannot be opened, the old file is closed and none
  // replaces it. `fileBytes` restarts at 0, so the cap counts only this run's lines, not what the
  // file held before.
  std::lock_guard lock(state().mutex);
  if (state().file)
    std::fclose(state().file);
  state().file = opened;
  state().fileBytes = 0;
  return problem;
}

bool Log::writeOnce(const std::string& key, const std::string& line) {
  if (!firstTimeFor(key))
    return false;
  write(line);
  return true;
}

void Log::fatal(const std::string& line) {
  // Only the terminal gets this line: no sink, no file, no lock.
  toTerminal(oneLine(line));
}

void Log::setSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

}  // namespace base
