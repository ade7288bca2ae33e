#pragma once

#include <sys/types.h>

#include <csignal>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A tool run as a user runs it: a separate process whose standard output is read line by line
// on a thread of its own. Killed when the object goes, unless it has been waited for.
// With StandardError::Capture its standard error is read the same way, into errorLines();
// otherwise it goes where the test's own goes.
struct ToolProcessOptions {
  enum class StandardError { Inherit, Capture };
  StandardError standardError = StandardError::Inherit;
  // False: standard output goes into a pipe nobody reads, a reader that has stalled (the
  // process blocks once the pipe's buffer is full); lines() stays empty.
  bool readStandardOutput = true;
  // Settings for the tool on top of the test's own environment, "NAME=VALUE" each; a name the
  // test's environment has too takes the value given here.
  std::vector<std::string> environment;
};

class ToolProcess {
 public:
  ToolProcess(const std::string& path, const std::vector<std::string>& args);
  ToolProcess(const std::string& path,
              const std::vector<std::string>& args,
              const ToolProcessOptions& options);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  std::vector<std::string> lines() const;
  // Lines of standard error, when captured.
  std::vector<std::string> errorLines() const;
  // Sends `signal` (SIGINT, as Ctrl-C would, unless told) and answers the exit status.
  int interrupt(int signal = SIGINT);
  // Sends SIGINT and waits up to `seconds` of real time, stretched by kSlowBuild, for the end:
  // the exit status, or nothing when the process is still running then (it is killed when the
  // object goes). Give a bound only a hang can miss (several seconds); how fast the end comes is
  // a benchmark's.
  std::optional<int> interruptWithin(double seconds);
  // Waits for the process to end by itself, and for what it wrote to be read, and answers its
  // exit status (-1 when it was killed by a signal).
  int exitStatus();

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int heldOutput_ = -1;  // the unread standard output, when it is held
  // Reads `fd` to its end, line by line, into `lines`.
  std::thread readInto(int fd, std::vector<std::string>& lines);

  std::thread reader_;
  std::thread errorReader_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::string> errorLines_;
};

}  // namespace testsupport
