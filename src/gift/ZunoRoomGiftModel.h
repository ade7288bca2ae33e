#pragma once

#include "platform/base/Value.h"

// A gift by id with its picture address. Both are kept as the JSON scalar they came as (a
// number or a text; null when absent), read through their text form or integer value.
class ZunoRoomGiftModel {
 public:
  virtual ~ZunoRoomGiftModel() = default;

  base::Value giftId;
  base::Value giftUrl;
};
