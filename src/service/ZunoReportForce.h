#pragma once

#include <memory>

#include "service/ZunoReportBase.h"

// The store that uploads whenever any network is reachable; kept in reportPath()/"force".
class ZunoReportForce : public ZunoReportBase {
 public:
  static std::shared_ptr<ZunoReportForce> sharedReport();
  // Tests: drop the shared store; the next sharedReport() loads the file again.
  static void resetSharedForTesting();

  void loadReport() override;
  void saveReport(const std::string& record) override;

 protected:
  ZunoReportForce() = default;
};
