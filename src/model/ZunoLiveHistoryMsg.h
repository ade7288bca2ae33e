/*
 * Reply model of the message history: `room` maps into ZunoLiveRoomMsg models, while `admin` keeps
 * whatever JSON value arrives, unchanged.
 */
#pragma once

#include <memory>
#include <vector>

#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveRoomMsg.h"
#include "platform/base/Value.h"

// The room's earlier messages: the "data" of "AppRoom/msg".
class ZunoLiveHistoryMsg : public ZunoBaseModel {
 public:
  std::vector<std::shared_ptr<ZunoLiveRoomMsg>> room;
  base::Value admin;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, room);
    ZUNO_FIELD(f, admin);
  }
};
