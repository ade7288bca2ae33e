#pragma once

#include <cstdint>
#include <string>

#include "danmaku/ZunoRoomEvent.h"
#include "platform/base/Value.h"

// What a live room answers to the room broadcast facade (ZunoLiveCore) and hears from it: the
// comment server to join, and the room events that arrive over the comment connection. Called
// on the main thread.
class ZunoPlayerDelegate {
 public:
  virtual ~ZunoPlayerDelegate() = default;

  // The comment server's host (empty without room meta) and port (null without room meta).
  virtual std::string danmakuServerPath() = 0;
  virtual base::Value danmakuServerPort() = 0;
  // The room id (0 without room meta).
  virtual int64_t roomLiveID() = 0;

  // Every room event of the broadcast's comment connection but the overlay's comments (which
  // the facade shows itself), as the connection typed it; and the end that stopLive reports
  // (ZunoPlayingEnd without a message). A room names every kind it is given (std::visit), so a
  // new kind cannot arrive without the room saying what it does with it.
  virtual void roomEvent(const ZunoRoomEvent& event) = 0;
};
