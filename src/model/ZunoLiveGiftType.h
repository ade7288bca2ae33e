#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// The coin kinds a catalogue gift can be paid with.
class ZunoLiveGiftType : public ZunoBaseModel {
 public:
  std::string gold;
  std::string silver;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, gold);
    ZUNO_FIELD(f, silver);
  }
};
