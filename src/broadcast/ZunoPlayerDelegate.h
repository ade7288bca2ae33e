#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Value.h"

// What a live room answers to the room broadcast facade (ZunoLiveCore) and hears from it: the
// comment server to join, and the room events that arrive over the comment connection. Called
// on the main thread. The event methods have empty bodies here, so a room that does not care
// for an event loses it without notice.
class ZunoPlayerDelegate {
 public:
  virtual ~ZunoPlayerDelegate() = default;

  // The comment server's host (empty without room meta) and port (null without room meta).
  virtual std::string danmakuServerPath() = 0;
  virtual base::Value danmakuServerPort() = 0;
  // The room id (0 without room meta).
  virtual int64_t roomLiveID() = 0;

  // The viewer count's "count" entry.
  virtual void audienceDidChange(const base::Value& /*count*/) {}
  // The whole user information of the gift, welcome and comment-dictionary notices.
  virtual void didReceiveGift(const base::Value& /*userInfo*/) {}
  virtual void lordEnter(const base::Value& /*userInfo*/) {}
  virtual void receiveDanmu(const base::Value& /*userInfo*/) {}
  // The server's "msg" text of a room command (empty when it sent none).
  virtual void eventWebLiveRoomCutOff(const std::string& /*msg*/) {}
  virtual void eventAfterPlayingEnd(const std::string& /*msg*/) {}
  virtual void eventAfterCuttingOff(const std::string& /*msg*/) {}
  virtual void eventAfterLockingRoom(const std::string& /*msg*/) {}
};
