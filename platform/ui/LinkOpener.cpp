#include "platform/ui/LinkOpener.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/base/DispatchQueue.h"
#include "platform/base/Log.h"
#include "platform/base/SequenceChecker.h"

extern char** environ;

namespace ui {

namespace {

// What a command said is kept up to this much (its last words matter most).
constexpr size_t kKeptOutput = 4096;

// One open on its way: told on the main thread by the command's end or by the decision timer,
// whichever comes first, and told again when the command fails after the timer counted it as
// opened (a program that took its time to find no browser). It is made on the main thread and
// let go there: the timer's task and the tasks that carry the command's end to the main thread
// hold it, and the watching thread only hands its hold on to such a task.
struct Pending {
  LinkOpener::Done done;
  bool told = false;
  bool toldFailure = false;
  void tell(const LinkOpenResult& result) {
    if (told && (result.opened || toldFailure))
      return;
    told = true;
    toldFailure = !result.opened;
    if (done)
      done(result);
  }
};

void keepTail(std::string& kept, const char* data, size_t size) {
  kept.append(data, size);
  if (kept.size() > kKeptOutput)
    kept.erase(0, kept.size() - kKeptOutput);
}

// The last non-empty line of what the command said, trimmed.
std::string lastLine(const std::string& output) {
  size_t end = output.find_last_not_of(" \t\r\n");
  if (end == std::string::npos)
    return {};
  size_t start = output.find_last_of("\r\n", end);
  start = start == std::string::npos ? 0 : start + 1;
  return output.substr(start, end - start + 1);
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  if (what.empty())
    return text;
  for (size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
  return text;
}

void deliver(std::shared_ptr<Pending> pending, LinkOpenResult result) {
  base::DispatchQueue::main()->async(
      [pending = std::move(pending), result = std::move(result)] { pending->tell(result); });
}

// Runs on its own thread for as long as anything holds the command's output open: waits for the
// command's end, reports it, then drains what programs it started still print.
void watch(pid_t pid,
           int fd,
           const std::string& program,
           const std::string& url,
           const std::string& shownUrl,
           std::shared_ptr<Pending> pending) {
  std::string output;
  char buffer[1024];
  bool eof = false;
  int status = 0;
  // The command's end is a readable process descriptor, so one wait covers both it and the
  // output. A kernel without process descriptors leaves only looking now and then.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const int timeoutMs = ended >= 0 ? -1 : 100;
  for (;;) {
    std::array<pollfd, 2> watched{{{eof ? -1 : fd, POLLIN, 0}, {ended, POLLIN, 0}}};
    if (::poll(watched.data(), watched.size(), timeoutMs) > 0 && watched[0].revents != 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0)
        keepTail(output, buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        eof = true;
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR))
      break;
  }
  if (ended >= 0)
    ::close(ended);
  // What it wrote just before it ended.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (ssize_t n; !eof && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    keepTail(output, buffer, static_cast<size_t>(n));

  int code = -1;
  if (WIFEXITED(status))
    code = WEXITSTATUS(status);
  if (code == 0) {
    deliver(std::move(pending), {true, {}});
  } else {
    std::string said = replaceAll(lastLine(output), url, shownUrl);
    std::string how = WIFSIGNALED(status)
                          ? "was ended by signal " + std::to_string(WTERMSIG(status))
                          : "ended with status " + std::to_string(code);
    // The user is told in the app (the reason delivered); the program's words are for the log.
    base::Log::detail("browser: could not open " + shownUrl + ": " + program + " " + how +
                      (said.empty() ? std::string() : " (\"" + said + "\")"));
    deliver(std::move(pending),
            {false, CommandLinkOpener::reasonForStatus(WIFSIGNALED(status) ? 4 : code)});
  }
  // A browser the command started may keep the output open and go on talking: let it, unheard.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  while (!eof) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR))
      break;
  }
  ::close(fd);
}

}  // namespace

CommandLinkOpener::CommandLinkOpener(std::vector<std::string> command)
    : command_(std::move(command)) {}

std::string CommandLinkOpener::reasonForStatus(int status) {
  switch (status) {
    case 1:
      return "系统无法处理这个链接";
    case 2:
      return "链接指向的文件不存在";
    case -1:
    case 3:
      return "系统中没有可以打开链接的程序";
    default:
      return "打开链接的程序出错了";
  }
}

std::string CommandLinkOpener::loggable(const std::string& url) {
  const size_t cut = url.find_first_of("?#");
  return cut == std::string::npos ? url : url.substr(0, cut) + "?…";
}

void CommandLinkOpener::open(const std::string& url, Done done) {
  BASE_DCHECK_MAIN_THREAD();
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);
  // The timer's task holds the open until the decision, and drops it on the main thread.
  base::DispatchQueue::main()->after(kDecisionSeconds, [pending] { pending->tell({true, {}}); });
  const std::string shown = loggable(url);
  auto refuse = [&](const std::string& why, int status) {
    base::Log::detail("browser: could not open " + shown + ": " + why);
    deliver(pending, {false, reasonForStatus(status)});
  };
  if (command_.empty())
    return refuse("no command to open links with", -1);
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return refuse("the link holds control characters", 1);
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return refuse(std::string("no pipe for ") + command_[0] + " (" + std::strerror(errno) + ")", 4);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<std::string> args = command_;
  args.push_back(url);
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return refuse("cannot start " + command_[0] + " (" + std::strerror(spawned) + ")", -1);
  }
  std::thread(watch, pid, fds[0], command_[0], url, shown, std::move(pending)).detach();
}

}  // namespace ui
