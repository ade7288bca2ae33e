/*
 * Keeps the Wi-Fi-only store, with its file reportPath()/"delay" and its delivery time.
 * trySendReport() adds a rule on top of the base: send only when a full batch waits or an hour has
 * passed since the last delivery. That time is updated after each delivered batch and kept in the
 * settings.
 */
#include "service/ZunoReportDelay.h"

#include <cmath>

#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "service/ZunoReachability.h"

namespace {

int64_t wholeSecondsNow() {
  return static_cast<int64_t>(std::floor(base::Clock::current().wallTime()));
}

}  // namespace

std::shared_ptr<ZunoReportDelay> ZunoReportDelay::sharedReport() {
  return sharedStoreOf<ZunoReportDelay>();
}

void ZunoReportDelay::resetSharedForTesting() {
  sharedStoreOf<ZunoReportDelay>(true);
}

void ZunoReportDelay::init() {
  ZunoReportBase::init();
  ZunoLiveConfig& config = ZunoLiveConfig::sharedConfig();
  int64_t last = config.lastReportDelayTime();
  // A negative stored time means unset; it becomes now, so the first hour counts from this store's
  // first load.
  if (last < 0) {
    last = wholeSecondsNow();
    config.setLastReportDelayTime(last);
  }
  lastSentTime_ = static_cast<double>(last);
}

void ZunoReportDelay::trySendReport() {
  if (isSending())
    return;
  if (!ZunoReachability::isReachableViaWiFi())
    return;
  if (sendingReports().empty())
    return;
  const double since = base::Clock::current().wallTime() - lastSentTime_;
  // Example: 4 records 20 minutes after the last delivery wait. Ten records go at once, and 4
  // records go after 61 minutes.
  if (since < kMinIntervalSeconds && sendingReports().size() < kBatchSize)
    return;
  setSending(true);
  sendReport();
}

void ZunoReportDelay::didSentReport(size_t sentCount) {
  ZunoReportBase::didSentReport(sentCount);
  // The in-memory time keeps fractions of a second; the settings keep whole seconds, so after a
  // restart it can read up to a second earlier.
  lastSentTime_ = base::Clock::current().wallTime();
  ZunoLiveConfig::sharedConfig().setLastReportDelayTime(wholeSecondsNow());
}

void ZunoReportDelay::loadReport() {
  loadReportFile(reportPath() / "delay");
}

void ZunoReportDelay::saveReport(const std::string&) {
  saveReportFile(reportPath() / "delay");
}
