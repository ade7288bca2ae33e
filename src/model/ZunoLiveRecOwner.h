/*
 * Reply model of a recommended room's owner; `mid` accepts a number or numeric text.
 */
#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// Owner of a recommended room.
class ZunoLiveRecOwner : public ZunoBaseModel {
 public:
  std::string face;
  int64_t mid = 0;
  std::string name;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, face);
    ZUNO_FIELD(f, mid);
    ZUNO_FIELD(f, name);
  }
};
