#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A tool run as a user runs it: a separate process whose standard output is read line by line
// on a thread of its own. Killed when the object goes, unless it has been waited for.
class ToolProcess {
 public:
  ToolProcess(const std::string& path, const std::vector<std::string>& args);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool started() const { return pid_ > 0; }
  std::vector<std::string> lines() const;
  // Sends SIGINT, as Ctrl-C would, and answers the exit status.
  int interrupt();
  // Waits for the process to end by itself and answers its exit status (-1 when it was
  // killed by a signal).
  int exitStatus();

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace testsupport
