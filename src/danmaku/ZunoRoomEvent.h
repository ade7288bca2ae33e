#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/base/SharedValue.h"

// What a room's comment connection hears, typed from the decoders to the room. The translator
// (ZunoDanmakuCommandTranslator) turns each packet or command into events in the order they
// happen; the socket posts the notifications the pages observe for each one
// (ZunoRoomEventNotices) and hands the event itself, unchanged, to its room observer; the live
// core shows the overlay comments and hands every other event on to the room. The room names
// every kind when it dispatches (std::visit), so a new kind does not build until the room says
// what it does with it.

// A viewer count, the server's signed 32-bit number.
struct ZunoViewerCount {
  int32_t count = 0;

  bool operator==(const ZunoViewerCount&) const = default;
};

// A comment for the flying-comment overlay: the comment array text of a "DANMU_MSG", or a
// first-version plain comment's text unchanged. `cid` is the room id of the connection.
struct ZunoOverlayComment {
  int64_t cid = 0;
  std::string danmaku;

  bool operator==(const ZunoOverlayComment&) const = default;
};

// The whole message of a "SEND_GIFT", a "WELCOME" and a second-version "DANMU_MSG", as the
// server sent it (a dictionary holding "cmd" and the "data" or "info" the pages read), shared
// with the notices made of it rather than copied. Each is its own type, so that one kind cannot
// be handed where another is expected.
struct ZunoGiftMessage {
  base::SharedValue message;
  // How many sends the message stands for: 1 as the server sent it; more when a burst was
  // merged into it or gave way to it (ZunoRoomEventBacklog).
  uint64_t sends = 1;

  bool operator==(const ZunoGiftMessage&) const = default;
};

struct ZunoWelcomeMessage {
  base::SharedValue message;

  bool operator==(const ZunoWelcomeMessage&) const = default;
};

struct ZunoCommentMessage {
  base::SharedValue message;

  bool operator==(const ZunoCommentMessage&) const = default;
};

// What the four commands that change the room carry: the whole message (null for the first
// version's end, which carries none) and, for the room, the server's text for the command.
struct ZunoRoomCommandMessage {
  base::SharedValue message;

  // The "msg" entry in its text form; empty when the message has none.
  std::string msg() const { return message["msg"].stringValue(); }

  bool operator==(const ZunoRoomCommandMessage&) const = default;
};

// "PREPARING": the site cut the room off.
struct ZunoWebLiveRoomCutOff : ZunoRoomCommandMessage {
  bool operator==(const ZunoWebLiveRoomCutOff&) const = default;
};

// "END", "CLOSE" and "BLOCK"; in the first version also "PREPARING" and "ROOM_LOCK".
struct ZunoPlayingEnd : ZunoRoomCommandMessage {
  bool operator==(const ZunoPlayingEnd&) const = default;
};

// "CUT_OFF": the broadcast was cut off for its content; "msg" says why.
struct ZunoCuttingOff : ZunoRoomCommandMessage {
  bool operator==(const ZunoCuttingOff&) const = default;
};

// "ROOM_LOCK" (second version): the room was locked.
struct ZunoLockingRoom : ZunoRoomCommandMessage {
  bool operator==(const ZunoLockingRoom&) const = default;
};

using ZunoRoomEvent = std::variant<ZunoViewerCount,
                                   ZunoOverlayComment,
                                   ZunoGiftMessage,
                                   ZunoWelcomeMessage,
                                   ZunoCommentMessage,
                                   ZunoWebLiveRoomCutOff,
                                   ZunoPlayingEnd,
                                   ZunoCuttingOff,
                                   ZunoLockingRoom>;
