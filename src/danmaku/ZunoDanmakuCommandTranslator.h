#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuV1Decoder.h"
#include "danmaku/ZunoRoomEvent.h"
#include "platform/base/SharedValue.h"
#include "platform/base/Value.h"

// Turns what the comment server sends (viewer counts, plain comments, JSON commands) into the
// room events the sockets hand on, for either protocol version. Pure: the same bytes always
// give the same events, in the order they happen.
class ZunoDanmakuCommandTranslator {
 public:
  enum class Version { First, Second };

  // What one message holds at most, as it is read: a text (a comment, a name, a gift's name, a
  // command's reason) keeps at most kMaxTextCharacters, and a list at most kMaxListItems of its
  // start. A site lets a viewer write a comment of a few dozen characters and its names and
  // lists are shorter still; more is no message of the site's, and is let go as it is read, so
  // that no page keeps, measures or lays out more than a message can carry.
  static constexpr size_t kMaxTextCharacters = 100;
  static constexpr size_t kMaxListItems = 64;

  // A whole first-version packet (type and header included) as the V1 decoder hands it over.
  static std::vector<ZunoRoomEvent> firstVersionPacket(ZunoDanmakuV1Decoder::PacketType type,
                                                       const uint8_t* packet,
                                                       size_t length,
                                                       int64_t roomId);
  // A second-version packet's operation and body. The handshake reply (which starts the
  // heartbeat) is the socket's business and yields no event.
  static std::vector<ZunoRoomEvent> secondVersionFrame(int32_t operation,
                                                       const uint8_t* body,
                                                       size_t length,
                                                       int64_t roomId);

  // A command body: UTF-8 JSON whose top level is an object with a text under "cmd"; its texts
  // and lists cut to the bounds above.
  static std::optional<base::Value> parseCommand(const uint8_t* data, size_t size);
  // The events of one parsed command; an unknown or malformed command gives none. The events
  // that carry the whole message share it.
  static std::vector<ZunoRoomEvent> command(Version version,
                                            const base::SharedValue& message,
                                            int64_t roomId);

  // The comment array text the overlay reads from a "DANMU_MSG" message's "info": element 0
  // (the comment's parameters) as one comma-joined text, element 1 (the comment) as text, and
  // element 2 (the sender) with its element 1 (the name) as text, written as a JSON array so
  // that any character of the comment or the name survives. Answers nullopt when "info" lacks
  // what this needs (element 0 and 2 arrays, element 2 with two elements, element 1 a text or
  // number).
  static std::optional<std::string> commentArrayText(const base::Value& info);
};
