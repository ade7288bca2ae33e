#pragma once

#include "danmaku/ZunoRoomEvent.h"

// What one comment connection hears for its room, told to the one owner that registered for it
// (the live core of that broadcast), so that two connections in one process never hear each
// other. Called on the main thread, in arrival order, and never after the connection is closed
// (its close() tells the gifts still waiting, the last event).
// The notifications made from the same events still go to the default notification centre for
// the pages that only show them (the interaction page, the gift views).
class ZunoDanmakuRoomObserver {
 public:
  virtual ~ZunoDanmakuRoomObserver() = default;

  virtual void onRoomEvent(const ZunoRoomEvent& event) = 0;
};
