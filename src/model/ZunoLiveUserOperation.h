/*
 * Reply model of one operation ranking entry; its two coin fields each nest a ZunoLiveCoin model,
 * null when the key is missing or null.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveCoin.h"

// One entry of an operation ranking.
class ZunoLiveUserOperation : public ZunoBaseModel {
 public:
  std::string uname;
  int64_t score = 0;
  std::shared_ptr<ZunoLiveCoin> coin_url;
  std::shared_ptr<ZunoLiveCoin> coin1_url;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, score);
    ZUNO_FIELD(f, coin_url);
    ZUNO_FIELD(f, coin1_url);
  }
};
