#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"
#include "platform/base/Value.h"

// One entry of the room's message history. "medal" and "user_level" keep the arrays as they
// come (medal: level, name, ..., colour at 4; user level: level, level, colour).
class ZunoLiveRoomMsg : public ZunoBaseModel {
 public:
  std::string text;
  int64_t uid = 0;
  std::string nickname;
  std::string timeline;
  int64_t isadmin = 0;
  int64_t vip = 0;
  int64_t svip = 0;
  base::Value medal;
  base::Value title;
  base::Value user_level;
  int64_t rnd = 0;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, text);
    ZUNO_FIELD(f, uid);
    ZUNO_FIELD(f, nickname);
    ZUNO_FIELD(f, timeline);
    ZUNO_FIELD(f, isadmin);
    ZUNO_FIELD(f, vip);
    ZUNO_FIELD(f, svip);
    ZUNO_FIELD(f, medal);
    ZUNO_FIELD(f, title);
    ZUNO_FIELD(f, user_level);
    ZUNO_FIELD(f, rnd);
  }
};
