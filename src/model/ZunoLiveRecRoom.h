/*
 * Reply model of a recommended room, nesting its owner and cover as their own models and reading
 * the rest as plain fields.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveRecCover.h"
#include "model/ZunoLiveRecOwner.h"

// A recommended room (element of ZunoLiveAppRoom::recommend).
class ZunoLiveRecRoom : public ZunoBaseModel {
 public:
  // Null when the key is missing or null; a non-object value there fails the room's mapping.
  std::shared_ptr<ZunoLiveRecOwner> owner;
  std::shared_ptr<ZunoLiveRecCover> cover;
  std::string title;
  int64_t room_id = 0;
  int64_t online = 0;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, owner);
    ZUNO_FIELD(f, cover);
    ZUNO_FIELD(f, title);
    ZUNO_FIELD(f, room_id);
    ZUNO_FIELD(f, online);
  }
};
