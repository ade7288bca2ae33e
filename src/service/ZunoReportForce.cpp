/*
 * Keeps the shared store that uses the base's attempt rule (any reachable network) and its file
 * reportPath()/"force".
 */
#include "service/ZunoReportForce.h"

std::shared_ptr<ZunoReportForce> ZunoReportForce::sharedReport() {
  return sharedStoreOf<ZunoReportForce>();
}

void ZunoReportForce::resetSharedForTesting() {
  sharedStoreOf<ZunoReportForce>(true);
}

void ZunoReportForce::loadReport() {
  loadReportFile(reportPath() / "force");
}

void ZunoReportForce::saveReport(const std::string&) {
  saveReportFile(reportPath() / "force");
}
