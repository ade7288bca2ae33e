#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// One giver of the seven-day gift ranking.
class ZunoLiveFeedUser : public ZunoBaseModel {
 public:
  int64_t uid = 0;
  std::string uname;
  int64_t coin = 0;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, uid);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, coin);
  }
};
