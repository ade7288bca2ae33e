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
  if (config.blockMonitorEnable && config.blockMonitorTimeout > 0)
    watcher_ = std::thread([this, generation] { watch(generation); });
}

void CrashReporter::stop() {
  std::thread watcher;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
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
  auto answered = std::make_shared<std::atomic<int64_t>>(0);
  int64_t asked = 0;
  auto askedAt = steady_clock::now();
  bool reported = false;
  std::unique_lock lock(mutex_);
  while (generation_ == generation) {
    if (answered->load() == asked) {
      // The main thread answered the last ping: ask again.
      ++asked;
      askedAt = steady_clock::now();
      reported = false;
      int64_t ping = asked;
      base::RunLoop::main().post([answered, ping] { answered->store(ping); });
    } else {
      double waited = duration<double>(steady_clock::now() - askedAt).count();
      if (waited > timeout && !reported) {
        reported = true;
        lock.unlock();
        writeStallReport(waited);
        lock.lock();
      }
    }
    wake_.wait_for(lock, step, [&] {
      BASE_DCHECK_HELD(mutex_);
      return generation_ != generation;
    });
  }
}

void CrashReporter::writeStallReport(double seconds) {
  std::error_code ec;
  auto folder = reportFolder();
  std::filesystem::create_directories(folder, ec);
  int n = ++stallReports_;
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  auto path = folder / ("stall-" + std::to_string(now) + "-" + std::to_string(n) + ".txt");
  std::ofstream out(path);
  std::lock_guard lock(mutex_);
  out << "kind: main thread stall\n"
      << "app: " << appId_ << "\n"
      << "channel: " << config_.channel << "\n"
      << "user: " << userId_ << "\n";
  for (const auto& [key, value] : values_)
    out << "value " << key << ": " << value << "\n";
  out << "seconds without an answer: " << seconds << "\n";
}

}  // namespace sdk
