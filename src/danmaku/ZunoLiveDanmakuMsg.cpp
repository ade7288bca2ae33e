/*
 * Hashes a comment by XOR-ing the std::hash of its text with the sender id and the timestamp, and
 * registers its fifteen fields with ZunoModelFields in the order listed.
 */
#include "danmaku/ZunoLiveDanmakuMsg.h"

#include <functional>

uint64_t ZunoLiveDanmakuMsg::hash() const {
  return static_cast<uint64_t>(std::hash<std::string>{}(danmaku)) ^ static_cast<uint64_t>(userid) ^
         static_cast<uint64_t>(timestamp);
}

void ZunoLiveDanmakuMsg::describeFields(ZunoModelFields& f) {
  ZUNO_FIELD(f, timestamp);
  ZUNO_FIELD(f, danmaku);
  ZUNO_FIELD(f, userid);
  ZUNO_FIELD(f, username);
  ZUNO_FIELD(f, ishousing);
  ZUNO_FIELD(f, isvip);
  ZUNO_FIELD(f, issvip);
  ZUNO_FIELD(f, mlevel);
  ZUNO_FIELD(f, mname);
  ZUNO_FIELD(f, roomname);
  ZUNO_FIELD(f, roomid);
  ZUNO_FIELD(f, mcolor);
  ZUNO_FIELD(f, ullevel);
  ZUNO_FIELD(f, level);
  ZUNO_FIELD(f, ulcolor);
}
