#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/CheckedMutex.h"

namespace sdk {

struct CrashReporterConfig {
  int reportLogLevel = 0;
  bool blockMonitorEnable = false;
  // Seconds the main thread may be busy before a stall report is written.
  double blockMonitorTimeout = 2.5;
  std::string channel;
};

// The crash reporter's local stand-in. Once started with stall monitoring on, a watcher thread
// asks the main run loop for a sign of life every fraction of the time-out; when the main
// thread gives none for longer than the time-out, a report file is written under the app
// folder's Library/CrashReports (one per stall, not one per check). The report is written as
// the stall passes the time-out, so that a main thread that never comes back still leaves one,
// and written again when the stall ends (or the reporter stops), with how long it lasted: the
// moment it passed the time-out says nothing of that. Real time, not the process clock: a
// stall is something a person waits through.
class CrashReporter {
 public:
  static CrashReporter& shared();

  // Safe from any thread; a second start is ignored.
  void start(const std::string& appId, const CrashReporterConfig& config);
  void stop();
  // The app has begun to end: its main thread tears down from here on and turns the run loop
  // no more, so its silence is no stall. The watcher stops at once and writes nothing more (a
  // stall that was reported before keeps its report as written), and a start from now on
  // watches nothing. Safe from any thread.
  void applicationWillTerminate();
  bool isStarted() const;
  std::string appId() const;
  CrashReporterConfig config() const;

  void setUserIdentifier(const std::string& identifier);
  std::string userIdentifier() const;
  void setUserValue(const std::string& key, const std::string& value);
  std::map<std::string, std::string> userValues() const;

  // Where reports go; the folder is made on the first report.
  static std::filesystem::path reportFolder();
  // Reports written by this process so far.
  int stallReportCount() const { return stallReports_.load(); }

  ~CrashReporter();

 private:
  void watch(uint64_t generation);
  // Ends the current watcher, if any, and waits for it.
  void endWatcher(bool terminating);
  // Writes the report of a stall `seconds` long so far into `path` (through a temporary file,
  // so that a reader never sees half of one); `ended` once the main thread answered again.
  void writeStallReport(const std::filesystem::path& path, double seconds, bool ended);
  // A new report's file name.
  std::filesystem::path newStallReportPath();

  mutable base::CheckedMutex mutex_;
  std::condition_variable_any wake_;  // waits on mutex_
  bool started_ GUARDED_BY(mutex_) = false;
  // Of the current start; a stop moves it on.
  uint64_t generation_ GUARDED_BY(mutex_) = 0;
  std::string appId_ GUARDED_BY(mutex_);
  CrashReporterConfig config_ GUARDED_BY(mutex_);
  std::string userId_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> values_ GUARDED_BY(mutex_);
  std::thread watcher_ GUARDED_BY(mutex_);
  bool terminating_ GUARDED_BY(mutex_) = false;
  std::atomic<int> stallReports_{0};
};

}  // namespace sdk
