#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// The identity attestation's state: the "data" of "/api/identify/checkStatus". `status` 0
// under review, 1 passed, 2 failed (see `remark`), 3 not applied.
class ZunoAttestationCheck : public ZunoBaseModel {
 public:
  int64_t status = 0;
  std::string remark;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, remark);
  }
};
