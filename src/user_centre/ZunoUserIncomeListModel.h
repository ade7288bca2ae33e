#pragma once

#include <memory>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "user_centre/ZunoHamsterModel.h"
#include "user_centre/ZunoMonthModel.h"

// The "data" of "mhand/Assistant/incomeList": the asked month's records and the months the
// server offers, each in reply order.
class ZunoUserIncomeListModel : public ZunoBaseModel {
 public:
  std::vector<std::shared_ptr<ZunoHamsterModel>> hamsters;
  std::vector<std::shared_ptr<ZunoMonthModel>> months;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, hamsters);
    ZUNO_FIELD(f, months);
  }
};
