#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <type_traits>

// The peak memory of the app's side of a case, run in a child process of its own so that one
// case's peak does not hide the next, beside the simulator in another so that its copies of a
// reply are not counted.
namespace benchsupport {

// The largest resident set of this process so far, in kB.
inline long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct AppPeak {
  bool ok = false;           // both processes did their part
  long peakKilobytes = 0;    // the app's largest resident set
  long beforeKilobytes = 0;  // its largest before its work, as it told
};

// `serveSite(tell, hold)` runs in the simulator's process: it writes an `Address` to `tell`
// once it listens, serves until `hold` reads its end, and answers the exit status.
// `runApp(address, report)` runs in the app's process: it writes its peakKilobytes() to
// `report` before its work and answers 0 when the work went as it should.
template <class Address>
AppPeak runSiteAndApp(const std::function<int(int tell, int hold)>& serveSite,
                      const std::function<int(const Address& address, int report)>& runApp) {
  static_assert(std::is_trivially_copyable_v<Address>);
  AppPeak peak;
  std::fflush(nullptr);
  int tell[2], hold[2], report[2];
  if (pipe(tell) != 0 || pipe(hold) != 0 || pipe(report) != 0)
    return peak;
  const pid_t site = fork();
  if (site == 0) {
    close(tell[0]);
    close(hold[1]);
    // The app's report is not the site's to hold open: the parent must see it end if the app's
    // process dies before it writes.
    close(report[0]);
    close(report[1]);
    _exit(serveSite(tell[1], hold[0]));
  }
  close(tell[1]);
  close(hold[0]);
  Address address{};
  const bool listening = read(tell[0], &address, sizeof address) == sizeof address;
  close(tell[0]);
  pid_t app = -1;
  if (listening) {
    app = fork();
    if (app == 0) {
      close(report[0]);
      close(hold[1]);
      _exit(runApp(address, report[1]));
    }
  }
  close(report[1]);
  const bool told = listening && read(report[0], &peak.beforeKilobytes,
                                      sizeof peak.beforeKilobytes) == sizeof peak.beforeKilobytes;
  close(report[0]);
  int status = 0;
  rusage usage{};
  peak.ok = app > 0 && wait4(app, &status, 0, &usage) == app && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0 && told;
  peak.peakKilobytes = usage.ru_maxrss;
  close(hold[1]);
  waitpid(site, nullptr, 0);
  return peak;
}

}  // namespace benchsupport
