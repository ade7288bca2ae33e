#include "service/ZunoReportForce.h"

#include <mutex>

namespace {

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ZunoReportForce>& sharedSlot() {
  static std::shared_ptr<ZunoReportForce> slot;
  return slot;
}

}  // namespace

std::shared_ptr<ZunoReportForce> ZunoReportForce::sharedReport() {
  std::lock_guard lock(sharedMutex());
  if (!sharedSlot()) {
    struct Made : ZunoReportForce {};
    auto store = std::make_shared<Made>();
    store->init();
    sharedSlot() = store;
  }
  return sharedSlot();
}

void ZunoReportForce::resetSharedForTesting() {
  std::lock_guard lock(sharedMutex());
  sharedSlot().reset();
}

void ZunoReportForce::loadReport() {
  loadReportFile(reportPath() / "force");
}

void ZunoReportForce::saveReport(const std::string&) {
  saveReportFile(reportPath() / "force");
}
