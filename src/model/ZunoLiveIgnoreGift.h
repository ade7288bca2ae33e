#pragma once

#include <cstdint>

#include "model/ZunoBaseModel.h"

// A gift that the interaction list leaves out below a count (element of
// ZunoLiveAppRoom::ignoregift).
class ZunoLiveIgnoreGift : public ZunoBaseModel {
 public:
  int64_t gift_id = 0;
  int64_t num = 0;

  void describeFields(ZunoModelFields& f) override {
    f.field("id", gift_id);
    ZUNO_FIELD(f, num);
  }
};
