/*
 * Reply model of the seven-day gift ranking: a few top-level numbers and texts plus the givers as
 * ZunoLiveFeedUser models.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveFeedUser.h"

// The seven-day gift ranking: the "data" of "AppRoom/getGiftTop".
class ZunoLiveFeed : public ZunoBaseModel {
 public:
  int64_t unlogin = 0;
  std::string uname;
  int64_t rank = 0;
  int64_t coin = 0;
  // Filled all at once: a non-object element fails the mapping and leaves the list as it was.
  std::vector<std::shared_ptr<ZunoLiveFeedUser>> list;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, unlogin);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, rank);
    ZUNO_FIELD(f, coin);
    ZUNO_FIELD(f, list);
  }
};
