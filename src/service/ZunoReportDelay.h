#pragma once

#include <memory>

#include "service/ZunoReportBase.h"

// The store that uploads only over Wi-Fi, and only once a full batch of ten waits or an hour
// has passed since its last delivered batch; kept in reportPath()/"delay". The time of the
// last delivered batch survives restarts in the settings ("lastReportDelayTime").
class ZunoReportDelay : public ZunoReportBase {
 public:
  static constexpr double kMinIntervalSeconds = 3600.0;

  static std::shared_ptr<ZunoReportDelay> sharedReport();
  // Tests: drop the shared store; the next sharedReport() loads the file again.
  static void resetSharedForTesting();

  // The base's start, then lastSentTime from the settings (now, stored, when unset).
  void init() override;
  void trySendReport() override;
  void loadReport() override;
  void saveReport(const std::string& record) override;

  // Seconds since 1970 of the last delivered batch. Main thread.
  double lastSentTime() const { return lastSentTime_; }

 protected:
  ZunoReportDelay() = default;
  void didSentReport(size_t sentCount) override;

 private:
  double lastSentTime_ = 0;
};
