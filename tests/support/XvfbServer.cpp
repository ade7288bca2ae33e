/*
 * Finds Xvfb on PATH and runs it as a child process that picks its own display and reports it. The
 * constructor gives the child a pipe's writing end as descriptor 3, the one named by -displayfd.
 * It then blocks while it reads the display number up to a newline. The destructor sends SIGTERM
 * and reaps the child. A failure at any step leaves display() empty.
 */
#include "support/XvfbServer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace testsupport {

std::string XvfbServer::path() {
  const char* dirs = std::getenv("PATH");
  const std::string all = dirs ? dirs : "/usr/bin:/bin";
  size_t start = 0;
  // The test is `<=` so that a trailing colon still yields one more, empty, entry. An empty entry
  // makes the candidate the relative path "Xvfb".
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos)
      end = all.size();
    const auto candidate = std::filesystem::path(all.substr(start, end - start)) / "Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
    start = end + 1;
  }
  return {};
}

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& extra) {
  const std::string xvfb = path();
  int fds[2];
  if (xvfb.empty() || pipe(fds) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The reading end first: it may itself be descriptor 3.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  std::vector<std::string> args = {xvfb, "-displayfd", "3",         "-screen",
                                   "0",  screen,       "-nolisten", "tcp"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the writing end has to close here. Otherwise a child that dies before
  // writing never brings end-of-file, and the read below blocks forever.
  close(fds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  char c;
  // Reads one byte at a time up to the newline or end-of-file, so "12\n" becomes ":12". A pid of
  // -1 from a failed spawn skips the read.
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (!number.empty())
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    // waitpid blocks until the server has exited, so no child outlives the object.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace testsupport
