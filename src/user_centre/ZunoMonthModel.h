#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// A month the income records may be asked for: its label and the value sent as "month".
class ZunoMonthModel : public ZunoBaseModel {
 public:
  std::string m;
  std::string Ym;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, m);
    ZUNO_FIELD(f, Ym);
  }
};
