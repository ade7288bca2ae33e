/*
 * Turns what the comment server sends into room events. firstVersionPacket reads a V1 packet by
 * its type, with its body after a 4-byte header, and secondVersionFrame reads a V2 operation's
 * body. Both send command bodies through parseCommand and then command, which branches on "cmd". A
 * comment's "info" is flattened by commentArrayText into the JSON array text the overlay reads. In
 * the second version, the events that carry the whole message hold one SharedValue between them.
 */
#include "danmaku/ZunoDanmakuCommandTranslator.h"

#include <string_view>

#include "danmaku/ZunoDanmakuBytes.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace {

std::string_view asText(const uint8_t* data, size_t size) {
  // A zero size gives an empty view without wrapping the pointer, which may be null when there is
  // no body.
  return size ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view();
}

// The plain text of a scalar, as the comment's parameter string writes it.
std::optional<std::string> scalarText(const base::Value& value) {
  // Booleans, null, arrays and objects give nullopt, so a comment whose text is true or [] is
  // refused.
  if (value.isString() || value.isNumber())
    return value.stringValue();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ZunoDanmakuCommandTranslator::commentArrayText(const base::Value& info) {
  // Elements 0, 1 and 2 are read below, so fewer than three is malformed; any further elements are
  // ignored.
  if (!info.isArray() || info.size() < 3)
    return std::nullopt;
  const base::Value& parameters = info[0];
  const base::Value& sender = info[2];
  if (!parameters.isArray() || !sender.isArray() || sender.size() < 2)
    return std::nullopt;
  auto text = scalarText(info[1]);
  if (!text)
    return std::nullopt;

  std::string joined;
  // For example, parameters [0, 1, 25] become the text "0,1,25".
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i)
      joined += ',';
    joined += parameters[i].stringValue();
  }
  // The sender is copied because the message is const and may be shared. Only its name is
  // replaced: a numeric name becomes its text, and any other kind becomes an empty text.
  base::Value senderCopy = sender;
  senderCopy.arrayItems()[1] = base::Value(scalarText(sender[1]).value_or(std::string()));

  base::Value array = base::Value::array(
      {base::Value(std::move(joined)), base::Value(std::move(*text)), std::move(senderCopy)});
  return base::Json::write(array);
}

std::optional<base::Value> ZunoDanmakuCommandTranslator::parseCommand(const uint8_t* data,
                                                                      size_t size) {
  if (size == 0)
    return std::nullopt;
  base::Json::ParseOptions bounds;
  bounds.maxStringCodePoints = kMaxTextCharacters;
  bounds.maxArrayItems = kMaxListItems;
  // A body that gives a key twice (two commands) is no command: which of them is meant is a
  // guess, as in a reply of the site's other services.
  bounds.refuseRepeatedKeys = true;
  auto parsed = base::Json::parse(asText(data, size), bounds);
  // The top level must be an object with a string under "cmd". An array, or a number under "cmd",
  // is no command.
  if (!parsed || !parsed->isDictionary() || !(*parsed)["cmd"].isString())
    return std::nullopt;
  return parsed;
}

std::vector<ZunoRoomEvent> ZunoDanmakuCommandTranslator::command(Version version,
                                                                 const base::SharedValue& shared,
                                                                 int64_t roomId) {
  std::vector<ZunoRoomEvent> out;
  const base::Value& message = shared.get();
  // command is public, so it checks again rather than relying on parseCommand having been the
  // caller.
  if (!message.isDictionary() || !message["cmd"].isString())
    return out;
  const std::string& cmd = message["cmd"].string();

  if (cmd == "DANMU_MSG") {
    auto text = commentArrayText(message["info"]);
    if (!text)
      return out;
    out.push_back(ZunoOverlayComment{roomId, std::move(*text)});
    // Only the second version also hands on the whole message, as a second event after the overlay
    // comment.
    if (version == Version::Second)
      out.push_back(ZunoCommentMessage{shared});
    return out;
  }

  // In the first version, PREPARING and ROOM_LOCK end the broadcast like END does. Every other
  // non-comment command yields nothing.
  if (version == Version::First) {
    // The first version ends the broadcast on each of these and hands on no message.
    if (cmd == "PREPARING" || cmd == "END" || cmd == "CLOSE" || cmd == "BLOCK" ||
        cmd == "ROOM_LOCK") {
      out.push_back(ZunoPlayingEnd{});
    }
    return out;
  }

  // An unknown second-version command falls through every branch and gives an empty list.
  if (cmd == "SEND_GIFT") {
    out.push_back(ZunoGiftMessage{shared});
  } else if (cmd == "WELCOME") {
    out.push_back(ZunoWelcomeMessage{shared});
  } else if (cmd == "END" || cmd == "CLOSE" || cmd == "BLOCK") {
    out.push_back(ZunoPlayingEnd{{shared}});
  } else if (cmd == "PREPARING") {
    out.push_back(ZunoWebLiveRoomCutOff{{shared}});
  } else if (cmd == "CUT_OFF") {
    out.push_back(ZunoCuttingOff{{shared}});
  } else if (cmd == "ROOM_LOCK") {
    out.push_back(ZunoLockingRoom{{shared}});
  }
  return out;
}

std::vector<ZunoRoomEvent> ZunoDanmakuCommandTranslator::firstVersionPacket(
    ZunoDanmakuV1Decoder::PacketType type,
    const uint8_t* packet,
    size_t length,
    int64_t roomId) {
  using PacketType = ZunoDanmakuV1Decoder::PacketType;
  std::vector<ZunoRoomEvent> out;
  switch (type) {
    case PacketType::ViewerCount:
      // The count is a big-endian 32-bit value in bytes 2 to 5, so 6 bytes are needed.
      if (length >= 6)
        out.push_back(ZunoViewerCount{ZunoDanmakuBytes::readBE32(packet + 2)});
      break;
    case PacketType::Comment: {
      if (length < 4)
        break;
      std::string_view text = asText(packet + 4, length - 4);
      // Invalid UTF-8 drops the whole comment. Valid text keeps only its first kMaxTextCharacters
      // code points, so 150 characters are cut to 100.
      if (base::Text::isValidUtf8(text))
        out.push_back(ZunoOverlayComment{
            roomId, std::string(base::Text::prefixCodePoints(text, kMaxTextCharacters))});
      break;
    }
    case PacketType::Command: {
      if (length < 4)
        break;
      if (auto message = parseCommand(packet + 4, length - 4)) {
        out = command(Version::First, *message, roomId);
      }
      break;
    }
    default:
      break;
  }
  return out;
}

std::vector<ZunoRoomEvent> ZunoDanmakuCommandTranslator::secondVersionFrame(int32_t operation,
                                                                            const uint8_t* body,
                                                                            size_t length,
                                                                            int64_t roomId) {
  std::vector<ZunoRoomEvent> out;
  if (operation == ZunoDanmakuV2Decoder::kOpViewerCount) {
    // The count is the body's first 4 bytes, read big-endian; a shorter body is ignored.
    if (length >= 4)
      out.push_back(ZunoViewerCount{ZunoDanmakuBytes::readBE32(body)});
  } else if (operation == ZunoDanmakuV2Decoder::kOpCommand) {
    if (auto message = parseCommand(body, length)) {
      out = command(Version::Second, base::SharedValue(std::move(*message)), roomId);
    }
  }
  return out;
}
