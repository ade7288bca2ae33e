#include "platform/sdk/CrashReporter.h"

#include <chrono>
#include <ctime>
#include <fstream>

#include "platform/base/AppFolders.h"
#include "platform/base/RunLoop.h"

namespace sdk {

CrashReporter& CrashReporter::shared() {
  static CrashReporter* reporter = new CrashReporter();
  return *reporter;
}

CrashReporter::~CrashReporter() {
  stop();
}

void CrashReporter::start(const std::string& appId, const CrashReporterConfig& config) {
  std::lock_guard lock(mutex_);
  if (started_)
    return;
  started_ = true;
  appId_ = appId;
  config_ = config;
  // Each watcher serves one start: a start that comes while a stop is still joining the last
  // watcher must not keep that one alive (the stop would wait for it for ever).
  const uint64_t generation = ++generation_;
  if (config.blockMonitorEnable && config.blockMonitorTimeout > 0 && !terminating_)
    watcher_ = std::thread([this, generation] { watch(generation); });
}

void CrashReporter::stop() {
  endWatcher(false);
}

void CrashReporter::applicationWillTerminate() {
  endWatcher(true);
}

void CrashReporter::endWatcher(bool terminating) {
  std::thread watcher;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    if (terminating)
      terminating_ = true;
    else
      started_ = false;
    watcher = std::move(watcher_);
  }
  wake_.notify_all();
  if (watcher.joinable())
    watcher.join();
}

bool CrashReporter::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::string CrashReporter::appId() const {
  std::lock_guard lock(mutex_);
  return appId_;
}

CrashReporterConfig CrashReporter::config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

void CrashReporter::setUserIdentifier(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  userId_ = identifier;
}

std::string CrashReporter::userIdentifier() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

void CrashReporter::setUserValue(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

std::map<std::string, std::string> CrashReporter::userValues() const {
  std::lock_guard lock(mutex_);
  return values_;
}

std::filesystem::path CrashReporter::reportFolder() {
  return base::AppFolders::library() / "CrashReports";
}

void CrashReporter::watch(uint64_t generation) {
  using namespace std::chrono;
  double timeout;
  {
    std::lock_guard lock(mutex_);
    timeout = config_.blockMonitorTimeout;
  }
  auto step = duration<double>(timeout / 5);
  // The last ping the main thread answered, and when (steady-clock ticks): a stall lasts
  // until that answer, however late the watcher itself gets to look at it.
  struct Answer {
    std::atomic<int64_t> ping{0};
    std::atomic<steady_clock::rep> at{0};
  };
  auto answer = std::make_shared<Answer>();
  int64_t asked = 0;
  auto askedAt = steady_clock::now();
  std::filesystem::path report;  // of the stall under way, once it passed the time-out
  auto seconds = [](steady_clock::duration d) { return duration<double>(d).count(); };
  std::unique_lock lock(mutex_);
  while (generation_ == generation) {
    if (answer->ping.load() == asked) {
      if (!report.empty()) {
        const auto answeredAt = steady_clock::time_point(steady_clock::duration(answer->at));
        lock.unlock();
        writeStallReport(report, seconds(answeredAt - askedAt), true);
        lock.lock();
        report.clear();
      }
      // The main thread answered the last ping: ask again.
      ++asked;
      askedAt = steady_clock::now();
      int64_t ping = asked;
      base::RunLoop::main().post([answer, ping] {
        answer->at.store(steady_clock::now().time_since_epoch().count());
        answer->ping.store(ping);
      });
    } else {
      const double waited = seconds(steady_clock::now() - askedAt);
      if (waited > timeout && report.empty()) {
        report = newStallReportPath();
        lock.unlock();
        writeStallReport(report, waited, false);
        lock.lock();
      }
    }
    wake_.wait_for(lock, step, [&] {
      BASE_DCHECK_HELD(mutex_);
      return generation_ != generation;
    });
  }
  // Stopped in the middle of a stall: the report says how long it had lasted by then. Not when
  // the app is ending: the main thread's silence from then on is its teardown.
  if (!report.empty() && !terminating_) {
    lock.unlock();
    writeStallReport(report, seconds(steady_clock::now() - askedAt), false);
  }
}

std::filesystem::path CrashReporter::newStallReportPath() {
  int n = ++stallReports_;
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return reportFolder() / ("stall-" + std::to_string(now) + "-" + std::to_string(n) + ".txt");
}

void CrashReporter::writeStallReport(const std::filesystem::path& path,
                                     double seconds,
                                     bool ended) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  auto partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial);
    std::lock_guard lock(mutex_);
    out << "kind: main thread stall\n"
        << "app: " << appId_ << "\n"
        << "channel: " << config_.channel << "\n"
        << "user: " << userId_ << "\n";
    for (const auto& [key, value] : values_)
      out << "value " << key << ": " << value << "\n";
    out << "seconds without an answer: " << seconds << "\n"
        << "stall: " << (ended ? "ended" : "under way") << "\n";
  }
  std::filesystem::rename(partial, path, ec);
}

}  // namespace sdk
