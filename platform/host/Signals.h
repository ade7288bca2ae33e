#pragma once

#include <array>
#include <csignal>

namespace host {

// The handlers for the signals that end a run (SIGINT, SIGTERM, SIGHUP) while a guard lives;
// the previous ones come back after. A signal that asks the run to end is kept (the first of
// them) and wakes the loop at once through `wakeDescriptor` (the main loop's eventfd: a write
// there is all a handler may do), whichever thread the kernel gave it to. A second SIGINT or
// SIGTERM, or one once the run is ending, ends the process at once with 128 + that signal
// (base::endProcessAtOnce: the immediate-end words are its last line); SIGHUP never does, as no
// one is left at the terminal to ask twice. While one of them is handled on a thread, the others
// wait for another thread. One guard at a time, made and destroyed on the main thread.
class SignalGuard {
 public:
  explicit SignalGuard(int wakeDescriptor);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // The first signal that asked the run to end since the guard was made (0: none). Any thread.
  static int asked();
  // The run is ending: a signal from now on ends the process at once.
  static void ending();

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace host
