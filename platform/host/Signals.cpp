#include "platform/host/Signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/base/ProcessEnd.h"

namespace host {

namespace {
// The first signal that asked the run to end (0: none yet), whether Ctrl+C or SIGTERM came
// already, whether the run is ending already, and where a signal wakes the loop (-1: nowhere).
std::atomic<int> gSignal{0};
std::atomic<bool> gAsked{false};
std::atomic<bool> gEnding{false};
std::atomic<int> gWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "touched from a signal handler");

void wakeLoop() {
  const int fd = gWakeFd.load();
  if (fd < 0)
    return;
  const uint64_t one = 1;
  // Only a full counter refuses, and then the loop is awake anyway.
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void onTerminatingSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  // A hang-up means the terminal is gone: nobody is there to ask twice, and it often comes
  // twice (from the shell and from the terminal), or on top of a Ctrl+C. It never hurries the
  // end, so the room is still closed on the site.
  if (signal == SIGHUP) {
    gSignal.compare_exchange_strong(none, signal);
    wakeLoop();
    errno = savedErrno;
    return;
  }
  // Someone who asks twice, or while the room is being closed, does not want to wait.
  // Nor to find a file being written left as its temporary half, and is told, as the last
  // line, what became of what the run was winding down.
  if (gEnding.load() || gAsked.exchange(true))
    base::endProcessAtOnce(128 + signal);
  gSignal.compare_exchange_strong(none, signal);
  wakeLoop();
  errno = savedErrno;
}
}  // namespace

SignalGuard::SignalGuard(int wakeDescriptor) {
  gSignal = 0;
  gAsked = false;
  gEnding = false;
  gWakeFd = wakeDescriptor;
  struct sigaction action {};
  action.sa_handler = onTerminatingSignal;
  // None of them interrupts the handler of another on the same thread: an end at once under
  // way there could not be waited for.
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals)
    sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &action, &previous_[i]);
}

SignalGuard::~SignalGuard() {
  for (size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &previous_[i], nullptr);
  gWakeFd = -1;
}

int SignalGuard::asked() {
  return gSignal.load();
}

void SignalGuard::ending() {
  gEnding = true;
}

}  // namespace host
