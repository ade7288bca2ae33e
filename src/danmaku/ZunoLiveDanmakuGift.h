#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// One gift sent to the room, as a row of the interaction list: filled by key name from the
// "data" object of a "SEND_GIFT" command.
class ZunoLiveDanmakuGift : public ZunoBaseModel {
 public:
  std::string uname;
  std::string action;  // the verb of the gift line, as the server words it
  std::string giftName;
  int64_t giftId = 0;  // key into the gift catalogue and its ignore list
  int64_t num = 0;
  int64_t timestamp = 0;  // seconds since 1970

  uint64_t hash() const;

  void describeFields(ZunoModelFields& f) override;
};
