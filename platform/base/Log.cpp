#include "platform/base/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/base/CheckedMutex.h"

namespace base {

namespace {
struct LogState {
  CheckedMutex mutex;
  std::function<void(const std::string&)> sink GUARDED_BY(mutex);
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
}  // namespace

void Log::write(const std::string& line) {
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
}

bool Log::writeOnce(const std::string& key, const std::string& line) {
  {
    std::lock_guard lock(onceKeys().mutex);
    if (!onceKeys().written.insert(key).second)
      return false;
  }
  write(line);
  return true;
}

void Log::fatal(const std::string& line) {
  toTerminal(oneLine(line));
}

void Log::setSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

}  // namespace base
