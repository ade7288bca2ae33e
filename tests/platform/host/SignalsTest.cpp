#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/FileUtil.h"
#include "platform/base/ProcessEnd.h"
#include "platform/host/Signals.h"
#include "support/TestSupport.h"

namespace {

std::atomic<bool> gWriteHeld{false};

// Holds the atomic write that calls it for good, where it is about to make its temporary file:
// a thread stopped there, or blocked in a file system that does not answer.
void holdTheWriteForGood() {
  gWriteHeld = true;
  for (;;)
    ::pause();
}

// A run whose end a terminal hurries, in the process of a death test, its standard output going
// to `out`: the process keeps the guard and `words`, with idle threads beside its main one, as
// the app has. A thread of its own sends it `first`, and `then` once its loop has woken to it
// (and, with `runEnds`, gone on to the run's end, the drain during which a room is closed), as
// a terminal would, each signal to the next of the run's threads in turn, the sender's own
// among them: the kernel hands a signal sent to the process to any thread that takes it (under
// ThreadSanitizer even to the runtime's own, which never passes it on). With
// `writeHeld`, one more thread is held for good making the temporary file of an atomic write
// (of a file beside `out`), and never takes a signal itself.
[[noreturn]] void endARun(const std::filesystem::path& out,
                          const char* words,
                          int first,
                          const std::vector<int>& then,
                          bool runEnds,
                          bool writeHeld) {
  // A process the signals never end still ends, and the test fails instead of hanging.
  ::alarm(30);
  std::error_code made;
  std::filesystem::create_directories(out.parent_path(), made);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int wake[2], woken[2], never[2];
  if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0 || ::pipe(wake) != 0 || ::pipe(woken) != 0 ||
      ::pipe(never) != 0)
    std::_Exit(90);
  // Every thread waits in poll(), where a sanitizer's runtime hands it a signal at once: in a
  // read that the signal's SA_RESTART restarts, or spinning, it would keep the signal for a call
  // that never comes, as the app's threads never do for long.
  const auto waitFor = [](int fd) {
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, -1) != 1) {
    }
    char bytes[8];
    (void)::read(fd, bytes, sizeof bytes);
  };
  const auto idle = [waitFor, fd = never[0]] {
    for (;;)
      waitFor(fd);
  };
  host::SignalGuard guard(wake[1]);
  base::setImmediateEndWords(words);
  std::vector<pthread_t> threads{::pthread_self()};
  for (int t = 0; t < 3; ++t) {
    std::thread idler(idle);
    threads.push_back(idler.native_handle());
    idler.detach();
  }
  if (writeHeld) {
    base::FileUtil::setBeforeMakingTemporaryFileForTesting(holdTheWriteForGood);
    std::thread([held = out.parent_path() / "held"] {
      sigset_t ending;
      sigemptyset(&ending);
      for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&ending, signal);
      pthread_sigmask(SIG_BLOCK, &ending, nullptr);
      base::FileUtil::writeFileAtomically(held, "never written");
    }).detach();
    while (!gWriteHeld)
      std::this_thread::yield();
  }
  std::thread([first, then, threads, waitFor, idle, fd = woken[0]]() mutable {
    threads.push_back(::pthread_self());
    size_t next = 1;
    const auto send = [&threads, &next](int signal) {
      ::pthread_kill(threads[next++ % threads.size()], signal);
    };
    send(first);
    waitFor(fd);
    for (const int signal : then)
      send(signal);
    idle();
  }).detach();
  // The loop wakes at the first signal, and the run ends.
  waitFor(wake[0]);
  if (runEnds)
    host::SignalGuard::ending();
  (void)::write(woken[1], "w", 1);
  idle();
  std::_Exit(91);
}

// A process ended at once by a signal says its immediate-end words as its last line, once and
// whole, however the signals come: the second Ctrl+C, one that comes while the run ends after a
// hang-up, a storm of them on every thread, one while another thread is stuck making the
// temporary file of a settings write. The one at the terminal is left knowing what became of
// the work under way (a room on the air) instead of nothing, or of a process that never ends.
TEST(SignalsDeathTest, AnEndAtOnceSaysItsWordsAsTheLastLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static constexpr char kWords[] =
      "castnova: the room may still be on the air; the next start closes it";
  struct Case {
    const char* name;
    const char* words;
    int first;
    std::vector<int> then;
    bool runEnds;
    int code;
    bool writeHeld = false;
  };
  const std::vector<int> storm(200, SIGINT);
  // Made by each case's child, not here: a child runs this test afresh up to its case, and a
  // folder made here would be one of its own, left behind.
  const std::filesystem::path folder =
      testsupport::folderOfTestProcess("castnova-end-words", ::getpid());
  for (const Case& c : {
           Case{"Ctrl+C twice", kWords, SIGINT, {SIGINT}, false, 128 + SIGINT},
           Case{"Ctrl+C while the room is closed", kWords, SIGINT, {SIGINT}, true, 128 + SIGINT},
           Case{"a hang-up, then Ctrl+C", kWords, SIGHUP, {SIGINT}, true, 128 + SIGINT},
           Case{"Ctrl+C, then SIGTERM", kWords, SIGINT, {SIGTERM}, false, 128 + SIGTERM},
           Case{"a storm of Ctrl+C", kWords, SIGINT, storm, false, 128 + SIGINT},
           Case{"a hang-up, then a storm", kWords, SIGHUP, storm, true, 128 + SIGINT},
           Case{"no words", nullptr, SIGINT, {SIGINT}, false, 128 + SIGINT},
           Case{"Ctrl+C twice, a stuck write", kWords, SIGINT, {SIGINT}, false, 128 + SIGINT, true},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(endARun(testsupport::folderOfTestProcess("castnova-end-words", ::getppid()) / "out",
                        c.words, c.first, c.then, c.runEnds, c.writeHeld),
                testing::ExitedWithCode(c.code), "");
    std::ifstream in(folder / "out");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              c.words ? std::string(c.words) + "\n" : "");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
