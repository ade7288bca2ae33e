/*
 * Reply model of one catalogue gift; its coin kinds nest as a ZunoLiveGiftType model, null when
 * the key is missing or null.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveGiftType.h"

// One gift of the room's catalogue (element of ZunoLiveAppRoom::roomgifts).
class ZunoLiveGift : public ZunoBaseModel {
 public:
  int64_t gift_id = 0;
  std::string name;
  int64_t price = 0;
  std::shared_ptr<ZunoLiveGiftType> coin_type;
  std::string img;
  std::string count_set;

  void describeFields(ZunoModelFields& f) override {
    // Read from and written to the JSON key "id", not "gift_id".
    f.field("id", gift_id);
    ZUNO_FIELD(f, name);
    ZUNO_FIELD(f, price);
    ZUNO_FIELD(f, coin_type);
    ZUNO_FIELD(f, img);
    ZUNO_FIELD(f, count_set);
  }
};
