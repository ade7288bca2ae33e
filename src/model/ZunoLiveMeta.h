#pragma once

#include <string>

#include "model/ZunoBaseModel.h"
#include "platform/base/Value.h"

// The room's meta block in the tab panel's room model.
class ZunoLiveMeta : public ZunoBaseModel {
 public:
  base::Value tag;
  std::string live_description;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, tag);
    f.field("description", live_description);
  }
};
