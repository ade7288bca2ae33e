#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// A member entering the room, as a row of the interaction list: filled by key name from the
// "data" object of a "WELCOME" command. The page's own welcome is made by hand from the room
// meta's membership flags.
class ZunoLiveDanmakuWelcome : public ZunoBaseModel {
 public:
  int64_t isadmin = 0;
  int64_t svip = 0;  // 1: annual membership
  int64_t vip = 0;   // 1: monthly membership
  int64_t uid = 0;
  std::string uname;

  uint64_t hash() const;

  void describeFields(ZunoModelFields& f) override;
};
