/*
 * Gives a welcome row a hash that mixes the membership flags, uid and name by XOR (isadmin is left
 * out), and names the fields a welcome's data fills by key.
 */
#include "danmaku/ZunoLiveDanmakuWelcome.h"

#include <functional>

uint64_t ZunoLiveDanmakuWelcome::hash() const {
  return static_cast<uint64_t>(vip) ^ static_cast<uint64_t>(svip) ^ static_cast<uint64_t>(uid) ^
         static_cast<uint64_t>(std::hash<std::string>{}(uname));
}

void ZunoLiveDanmakuWelcome::describeFields(ZunoModelFields& f) {
  ZUNO_FIELD(f, isadmin);
  ZUNO_FIELD(f, svip);
  ZUNO_FIELD(f, vip);
  ZUNO_FIELD(f, uid);
  ZUNO_FIELD(f, uname);
}
