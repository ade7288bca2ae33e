/*
 * Reply model of the fan-medal ranking, holding the top-level fields and a list of ZunoLiveFans
 * entries, each mapped from its own JSON object.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveFans.h"

// The fan-medal ranking: the "data" of "AppRoom/medalRankList".
class ZunoLiveFansRank : public ZunoBaseModel {
 public:
  int64_t status = 0;
  int64_t unlogin = 0;
  int64_t unwear = 0;
  std::string uname;
  int64_t rank = 0;
  std::string medal_name;
  int64_t medal_level = 0;
  int64_t medal_color = 0;
  std::vector<std::shared_ptr<ZunoLiveFans>> list;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, unlogin);
    ZUNO_FIELD(f, unwear);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, rank);
    ZUNO_FIELD(f, medal_name);
    ZUNO_FIELD(f, medal_level);
    ZUNO_FIELD(f, medal_color);
    // One element that is not an object fails the whole mapping at key "list"; a missing or null
    // list stays empty.
    ZUNO_FIELD(f, list);
  }
};
