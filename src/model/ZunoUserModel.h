/*
 * Holds the account's own information as members. Most fields are text; identification is a 64-bit
 * integer starting at 0. attentions, level_info, pendant and nameplate are kept as base::Value, so
 * their JSON stays as it came in, and the level block needs no fields of its own in
 * ZunoUserLevelInfoModel.
 */
#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"
#include "platform/base/Value.h"

// The account's own information: the whole reply of "/api/myinfo".
class ZunoUserModel : public ZunoBaseModel {
 public:
  std::string mid;
  std::string uname;
  std::string face;
  std::string s_face;
  std::string rank;
  std::string telephone;
  std::string scores;
  std::string coins;
  std::string sex;
  std::string maxstow;
  std::string sign;
  std::string jointime;
  std::string spacesta;
  base::Value attentions;
  int64_t identification = 0;
  base::Value level_info;
  std::string security_level;
  std::string birthday;
  std::string mobile_verified;
  base::Value pendant;
  base::Value nameplate;

  // Names every member to ZunoModelFields, one ZUNO_FIELD each, in declaration order; a member
  // added above needs its own line here too.
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, mid);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, face);
    ZUNO_FIELD(f, s_face);
    ZUNO_FIELD(f, rank);
    ZUNO_FIELD(f, telephone);
    ZUNO_FIELD(f, scores);
    ZUNO_FIELD(f, coins);
    ZUNO_FIELD(f, sex);
    ZUNO_FIELD(f, maxstow);
    ZUNO_FIELD(f, sign);
    ZUNO_FIELD(f, jointime);
    ZUNO_FIELD(f, spacesta);
    ZUNO_FIELD(f, attentions);
    ZUNO_FIELD(f, identification);
    ZUNO_FIELD(f, level_info);
    ZUNO_FIELD(f, security_level);
    ZUNO_FIELD(f, birthday);
    ZUNO_FIELD(f, mobile_verified);
    ZUNO_FIELD(f, pendant);
    ZUNO_FIELD(f, nameplate);
  }
};
