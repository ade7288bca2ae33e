// How long push-probe takes to end after Ctrl+C while it waits for a server that never answers
// the handshake: from SIGINT to the process's exit, the promise of half a second that
// push_probe_test checks only against a hang.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

int listenOnLoopback(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Starts push-probe with its standard output on a pipe and reads until it says it connects.
pid_t startConnecting(const std::string& url) {
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {PUSH_PROBE_PATH, url, "10", "--size", "160x288"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, PUSH_PROBE_PATH, &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string seen;
  char chunk[512];
  ssize_t n;
  while (pid > 0 && seen.find("state connecting (1)") == std::string::npos &&
         (n = read(fds[0], chunk, sizeof chunk)) > 0)
    seen.append(chunk, size_t(n));
  close(fds[0]);  // what it prints from here on is not read
  return pid;
}

void BM_PushProbeExitAfterInterruptWhileConnecting(benchmark::State& state) {
  int port = 0;
  const int listener = listenOnLoopback(&port);
  if (listener < 0) {
    state.SkipWithError("no loopback listener");
    return;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/key";
  for (auto _ : state) {
    const pid_t pid = startConnecting(url);
    if (pid <= 0) {
      state.SkipWithError("push-probe did not start");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 130) {
      state.SkipWithError("push-probe did not end as interrupted");
      break;
    }
  }
  close(listener);
}
BENCHMARK(BM_PushProbeExitAfterInterruptWhileConnecting)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
