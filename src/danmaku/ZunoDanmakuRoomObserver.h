#pragma once

#include <string>

#include "danmaku/ZunoDanmakuNotice.h"
#include "platform/base/Value.h"

// The server's commands that change the room itself.
enum class ZunoRoomCommand {
  WebCutOff,   // the site cut the room off
  PlayingEnd,  // the server ended the broadcast
  CuttingOff,  // the broadcast was cut off for its content
  LockRoom,    // the room was locked
};

// What one comment connection hears for its room, told to the one owner that registered for it
// (the live core of that broadcast), so that two connections in one process never hear each
// other. Called on the main thread, in arrival order, and never after the connection is closed.
// The same notices still go to the default notification centre for the pages that only show
// them (the interaction page, the gift views).
class ZunoDanmakuRoomObserver {
 public:
  virtual ~ZunoDanmakuRoomObserver() = default;

  // A comment for the overlay: the comment array text, or a plain comment's text.
  virtual void onComment(const std::string& /*comment*/) {}
  // The viewer count's "count" entry as the server sent it (null when missing).
  virtual void onViewerCount(const base::Value& /*count*/) {}
  // The whole command message of a gift, a welcome or a comment.
  virtual void onGift(const base::Value& /*message*/) {}
  virtual void onWelcome(const base::Value& /*message*/) {}
  virtual void onCommentMessage(const base::Value& /*message*/) {}
  // The server's "msg" text of a room command (empty when it sent none).
  virtual void onRoomCommand(ZunoRoomCommand /*command*/, const std::string& /*msg*/) {}
};

// Tells `observer` what `notice` (as the decoders make them) means for the room; notices that
// mean nothing to the room (a plain message for the interaction page) are not told.
void ZunoDeliverRoomEvent(const ZunoDanmakuNotice& notice, ZunoDanmakuRoomObserver& observer);
