#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"

namespace base {
class OperationQueue;
}

// An analytics store: turns reports into records, keeps them in memory and in a file under the
// documents folder, and uploads them in batches of at most ten behind a header record.
//
// The record lists are touched only on the main thread: addReport() does its work there (at
// once on the main thread, else posted to it); attempts run from a delayed call on the main
// run loop 3 s after the last report; the upload itself runs on sharedQueue() and its outcome
// is applied back on the main thread in one step. A batch counts as delivered only on HTTP
// status 200; until then it stays queued and is tried again 3 s after the next report.
class ZunoReportBase : public std::enable_shared_from_this<ZunoReportBase> {
 public:
  static constexpr size_t kBatchSize = 10;
  static constexpr double kSendDelaySeconds = 3.0;
  // Records older than this are dropped from the head of the file at load.
  static constexpr double kMaxRecordAgeSeconds = 604800.0;
  static constexpr char kHeaderEnd = '\x01';
  static constexpr const char* kUploadPath = "/vv/app";

  virtual ~ZunoReportBase();
  ZunoReportBase(const ZunoReportBase&) = delete;
  ZunoReportBase& operator=(const ZunoReportBase&) = delete;

  // The header record: now (14 digits), "^^", the encoded installation text, 0x01. The part
  // after the time is built once per process, at the first upload; it fixes the first-run time
  // in the settings when that is still unset.
  static std::string encodedHeader();
  // Where upload replies of every store are handled.
  static base::OperationQueue& sharedQueue();
  // The documents folder + "/report", created when missing.
  static std::filesystem::path reportPath();
  // Tests: build the fixed header part again at the next upload.
  static void resetHeaderForTesting();

  // Starts with empty lists and loads the store's file.
  virtual void init();

  // Queues one report; a report with an empty action is dropped.
  void addReport(const std::string& action, const base::Value& params);
  // An attempt: uploads the current batch when the store's conditions allow.
  virtual void trySendReport();
  // Uploads the current batch (main thread).
  void sendReport();
  virtual void loadReport() {}
  // Writes the whole store; the argument is not used.
  virtual void saveReport(const std::string& /*record*/) {}

  bool isSending() const { return isSending_.load(); }
  // Main thread only.
  const std::vector<std::string>& cachedReports() const { return cachedReports_; }
  const std::vector<std::string>& sendingReports() const { return sendingReports_; }
  // Whether a delayed attempt is scheduled.
  bool hasPendingAttempt() const { return pendingTry_.isPending(); }

  // The upload body: the header and the records, gzip framed (as its Content-Encoding says).
  static std::string gzipCompress(std::string_view data);

 protected:
  ZunoReportBase();

  // The one store of class T, made and loaded on first use under a lock; `reset` drops it
  // (tests) and answers null.
  template <class T>
  static std::shared_ptr<T> sharedStoreOf(bool reset = false) {
    static base::CheckedMutex mutex;
    static std::shared_ptr<T> slot GUARDED_BY(mutex);
    std::lock_guard lock(mutex);
    if (reset) {
      slot.reset();
      return nullptr;
    }
    if (!slot) {
      struct Made : T {};
      auto made = std::make_shared<Made>();
      made->init();
      slot = std::move(made);
    }
    return slot;
  }

  // After a delivered batch of `sentCount` records (main thread): removes exactly those from
  // the front of the batch, tops the batch up from the waiting records, saves and schedules
  // the next attempt.
  virtual void didSentReport(size_t sentCount);
  void setSending(bool sending) { isSending_.store(sending); }

  // The shared load and save of the stores' files.
  void loadReportFile(const std::filesystem::path& path);
  void saveReportFile(const std::filesystem::path& path) const;
  void scheduleTrySend();

 private:
  void addReportOnMain(const std::string& action, const base::Value& params);
  void uploadFinished(size_t sentCount, bool delivered);

  std::atomic<bool> isSending_{false};
  std::vector<std::string> cachedReports_;
  std::vector<std::string> sendingReports_;
  base::WorkHandle pendingTry_;
};
