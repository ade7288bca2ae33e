#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/ZunoLiveItem.h"
#include "platform/base/Value.h"

// The result of the room meta call: the room's description (entities decoded, tags removed),
// its tags as sent, the schedule id and the room record. `liveItem` is never null in a model the
// call answers.
class ZunoLiveRoomMetaModel {
 public:
  std::optional<std::string> vdescription;
  base::Value taglist;
  std::optional<std::string> cid;
  std::shared_ptr<ZunoLiveItem> liveItem = std::make_shared<ZunoLiveItem>();
};
