#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "user_centre/ZunoUserCoverStateModel.h"

// The "data" of "mhand/assistant/getCover": the room's own cover (status 1) or the live key
// frame (any other status), and the slots in slot order.
class ZunoUserCoverListModel : public ZunoBaseModel {
 public:
  std::string cover;
  std::string status;
  std::string reason;
  std::string isup;
  std::vector<std::shared_ptr<ZunoUserCoverStateModel>> coverList;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, cover);
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, reason);
    ZUNO_FIELD(f, isup);
    f.field("cover_list", coverList);
  }
};
