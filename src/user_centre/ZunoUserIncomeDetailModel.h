#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// The "data" of "mhand/Assistant/income": the seashell balance and this and last month's gold
// hamsters, as the server writes them; isA100 is kept and not read.
class ZunoUserIncomeDetailModel : public ZunoBaseModel {
 public:
  std::string brokerage;
  std::string hamster;
  std::string monthHamster;
  std::string isA100;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, brokerage);
    ZUNO_FIELD(f, hamster);
    ZUNO_FIELD(f, monthHamster);
    ZUNO_FIELD(f, isA100);
  }
};
