/*
 * Starts a tool with posix_spawn, with its standard output and, on request, its standard error
 * piped back, and reads each pipe on its own thread into a list of lines guarded by mutex_.
 * exitStatus reaps the child and joins the readers; interrupt and interruptWithin send a signal
 * and then go through it, and the destructor kills and reaps a child nobody waited for. A failed
 * spawn leaves pid_ at -1, so started() is false.
 */
#include "support/ToolProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "support/SlowBuild.h"

extern char** environ;

namespace testsupport {

ToolProcess::ToolProcess(const std::string& path, const std::vector<std::string>& args)
    : ToolProcess(path, args, ToolProcessOptions()) {}

ToolProcess::ToolProcess(const std::string& path,
                         const std::vector<std::string>& args,
                         const ToolProcessOptions& options) {
  const bool captureErrors = options.standardError == ToolProcessOptions::StandardError::Capture;
  int fds[2];
  // When a pipe cannot be made, pid_ stays -1 and nothing is started.
  if (pipe(fds) != 0)
    return;
  int errorFds[2] = {-1, -1};
  if (captureErrors && pipe(errorFds) != 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, and the child closes its copy of the
  // read end.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (captureErrors) {
    posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, errorFds[0]);
  }
  std::vector<std::string> all = {path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = options.environment;
  for (char** inherited = environ; *inherited; ++inherited) {
    const std::string_view setting(*inherited);
    // The name keeps its '=', so an inherited "PATH=..." is dropped only for a given "PATH=...",
    // not for "PATHS=...", and the given setting takes its place.
    const std::string_view name = setting.substr(0, setting.find('=') + 1);
    if (std::none_of(options.environment.begin(), options.environment.end(),
                     [&](const std::string& given) { return given.starts_with(name); }))
      settings.emplace_back(setting);
  }
  std::vector<char*> envp;
  for (auto& setting : settings)
    envp.push_back(setting.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so the reader reaches end of file once the child's copies of
  // it are closed.
  close(fds[1]);
  if (options.readStandardOutput)
    reader_ = readInto(fds[0], lines_);
  else
    heldOutput_ = fds[0];
  if (captureErrors) {
    close(errorFds[1]);
    errorReader_ = readInto(errorFds[0], errorLines_);
  }
}

std::thread ToolProcess::readInto(int fd, std::vector<std::string>& lines) {
  return std::thread([this, fd, &lines] {
    std::string partial;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
      partial.append(chunk, static_cast<size_t>(n));
      size_t end;
      // Each complete line is stored without its newline under mutex_, so lines() can be called
      // while reading goes on.
      while ((end = partial.find('\n')) != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines.push_back(partial.substr(0, end));
        partial.erase(0, end + 1);
      }
    }
    close(fd);
  });
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0 && !waited_) {
    // A child nobody waited for is killed and reaped before the readers are joined, because they
    // finish only once its pipes close.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable())
    reader_.join();
  if (errorReader_.joinable())
    errorReader_.join();
  if (heldOutput_ >= 0)
    close(heldOutput_);
}

std::vector<std::string> ToolProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> ToolProcess::errorLines() const {
  std::lock_guard lock(mutex_);
  return errorLines_;
}

int ToolProcess::interrupt(int signal) {
  kill(pid_, signal);
  return exitStatus();
}

std::optional<int> ToolProcess::interruptWithin(double seconds) {
  // A descriptor that becomes readable when the process ends: the wait needs no polling loop.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  kill(pid_, SIGINT);
  // When pidfd_open fails, the signal is still sent and the wait falls back to exitStatus, which
  // has no bound.
  if (pidfd < 0)
    return exitStatus();
  pollfd p{pidfd, POLLIN, 0};
  // For seconds = 5 in a build with kSlowBuild = 3, the poll waits 15000 ms.
  const int ready = poll(&p, 1, static_cast<int>(seconds * kSlowBuild * 1000));
  close(pidfd);
  if (ready != 1)
    return std::nullopt;
  return exitStatus();
}

int ToolProcess::exitStatus() {
  int status = 0;
  waitpid(pid_, &status, 0);
  waited_ = true;
  // All it wrote is read once the process has ended (its pipes reach their end).
  if (reader_.joinable())
    reader_.join();
  if (errorReader_.joinable())
    errorReader_.join();
  // A child ended by a signal answers -1, so an interrupt the tool does not catch answers -1 too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
