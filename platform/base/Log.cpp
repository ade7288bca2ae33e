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
}  // namespace

void Log::write(const std::string& line) {
  std::string flat = line;
  for (char& c : flat) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(state().mutex);
    sink = state().sink;
  }
  if (sink) {
    sink(flat);
    return;
  }
  flat += '\n';
  std::fputs(flat.c_str(), stderr);
  std::fflush(stderr);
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
  std::string flat = line;
  for (char& c : flat) {
    if (c == '\n' || c == '\r')
      c = ' ';
  }
  flat += '\n';
  std::fputs(flat.c_str(), stderr);
  std::fflush(stderr);
}

void Log::setSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

}  // namespace base
