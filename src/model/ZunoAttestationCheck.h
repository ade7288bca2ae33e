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
  // Whether the reply gave a status: one that is null, or missing, gives none, and the check
  // says nothing (its status 0 would read as "under review").
  bool hasStatus = false;

  void describeFields(ZunoModelFields& f) override {
    f.custom(
        "status",
        [this](const base::Value& v) {
          hasStatus = ZunoModelFields::assign(v, status);
          return hasStatus;
        },
        [this] { return base::Value(status); });
    ZUNO_FIELD(f, remark);
  }
};
