/*
 * Hashes a gift row by XOR-ing the std::hash of the sender name with the gift id and the
 * timestamp, and registers its six fields with ZunoModelFields.
 */
#include "danmaku/ZunoLiveDanmakuGift.h"

#include <functional>

uint64_t ZunoLiveDanmakuGift::hash() const {
  return static_cast<uint64_t>(std::hash<std::string>{}(uname)) ^ static_cast<uint64_t>(giftId) ^
         static_cast<uint64_t>(timestamp);
}

void ZunoLiveDanmakuGift::describeFields(ZunoModelFields& f) {
  ZUNO_FIELD(f, uname);
  ZUNO_FIELD(f, action);
  ZUNO_FIELD(f, giftName);
  ZUNO_FIELD(f, giftId);
  ZUNO_FIELD(f, num);
  ZUNO_FIELD(f, timestamp);
}
