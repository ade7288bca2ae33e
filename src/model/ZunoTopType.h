#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// One operation ranking the tab panel offers: its tab title and the type sent to "AppRoom/opTop".
class ZunoTopType : public ZunoBaseModel {
 public:
  std::string name;
  std::string type;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, name);
    ZUNO_FIELD(f, type);
  }
};
