#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// A picture of an operation ranking row.
class ZunoLiveCoin : public ZunoBaseModel {
 public:
  std::string src;
  int64_t height = 0;
  int64_t width = 0;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, src);
    ZUNO_FIELD(f, height);
    ZUNO_FIELD(f, width);
  }
};
