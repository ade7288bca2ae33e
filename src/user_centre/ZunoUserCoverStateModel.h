#pragma once

#include <string>

#include "model/ZunoBaseModel.h"

// One room cover slot of "mhand/assistant/getCover": the picture's id (sent back as pic_id),
// its link, its state (-1 rejected, 0 under review, 1 accepted, 2 empty; a number or a text),
// the rejection reason, and whether it is the room's cover or a slot locked by level.
class ZunoUserCoverStateModel : public ZunoBaseModel {
 public:
  std::string coverId;
  std::string cover;
  std::string status;
  std::string reason;
  bool isup = false;
  bool iscover = false;
  bool lock = false;

  void describeFields(ZunoModelFields& f) override {
    f.field("id", coverId);
    ZUNO_FIELD(f, cover);
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, reason);
    ZUNO_FIELD(f, isup);
    ZUNO_FIELD(f, iscover);
    ZUNO_FIELD(f, lock);
  }
};
