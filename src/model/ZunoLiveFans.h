/*
 * Reply model of a fan-medal ranking entry; its field table reads and writes the four members
 * under JSON keys named like them.
 */
#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// One fan of the fan-medal ranking.
class ZunoLiveFans : public ZunoBaseModel {
 public:
  std::string medal_name;
  int64_t level = 0;
  std::string uname;
  int64_t color = 0;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, medal_name);
    ZUNO_FIELD(f, level);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, color);
  }
};
