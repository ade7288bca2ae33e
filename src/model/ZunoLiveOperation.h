/*
 * Reply model of an operation ranking: the top-level name, rank and score fields plus entries
 * mapped as ZunoLiveUserOperation models.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveUserOperation.h"

// One operation ranking: the "data" of "AppRoom/opTop".
class ZunoLiveOperation : public ZunoBaseModel {
 public:
  int64_t unlogin = 0;
  std::string uname;
  int64_t rank = 0;
  int64_t score = 0;
  // Stays empty when the key is missing or null.
  std::vector<std::shared_ptr<ZunoLiveUserOperation>> list;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, unlogin);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, rank);
    ZUNO_FIELD(f, score);
    ZUNO_FIELD(f, list);
  }
};
