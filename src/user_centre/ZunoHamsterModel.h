#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// One income record of a month: its date text and its description (which may hold the
// line-break tags "<br />" and "<br/>").
class ZunoHamsterModel : public ZunoBaseModel {
 public:
  std::string md;
  std::string desc;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, md);
    ZUNO_FIELD(f, desc);
  }
};
