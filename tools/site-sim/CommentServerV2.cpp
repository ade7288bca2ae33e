/*
 * Builds and parses the second protocol's packets for CommentServer. packet() lays out the length,
 * the header length, a zero version, the operation and a zero sequence; viewer counts, commands
 * and the handshake reply use operations 3, 5 and 8. parseClient checks each header and waits for
 * the whole packet. It turns operation 7 into a Greeting carrying the room and user from its JSON
 * body, operation 2 into a KeepAlive, and any other operation into Other.
 */
#include "site-sim/CommentServerV2.h"

#include <nlohmann/json.hpp>

namespace sitesim {

CommentServerV2::~CommentServerV2() {
  stop();
}

std::string CommentServerV2::packet(int32_t operation,
                                    const std::string& body,
                                    int64_t declaredLength,
                                    int headerLength) {
  std::string out;
  // The default length includes the 16-byte header, so a viewer count (4-byte body) declares 20
  // and the empty handshake reply declares 16.
  appendBE32(out, uint32_t(declaredLength >= 0 ? declaredLength : int64_t(body.size() + 16)));
  out.push_back(char((headerLength >> 8) & 0xFF));
  out.push_back(char(headerLength & 0xFF));
  out.push_back(0);
  out.push_back(0);
  appendBE32(out, uint32_t(operation));
  appendBE32(out, 0);
  out += body;
  return out;
}

std::string CommentServerV2::viewerCountPacket(int32_t count) const {
  std::string body;
  appendBE32(body, uint32_t(count));
  return packet(3, body);
}

std::string CommentServerV2::commandPacket(const std::string& json) const {
  return packet(5, json);
}

std::string CommentServerV2::greetingReply() const {
  return packet(8, "");
}

std::vector<CommentServer::ClientEvent> CommentServerV2::parseClient(std::string& buffer) const {
  std::vector<ClientEvent> events;
  size_t offset = 0;
  while (buffer.size() - offset >= 16) {
    uint32_t length = readBE32(buffer, offset);
    uint16_t headerLength =
        uint16_t((uint8_t(buffer[offset + 4]) << 8) | uint8_t(buffer[offset + 5]));
    int32_t operation = int32_t(readBE32(buffer, offset + 8));
    ClientEvent event;
    // A length under 16, a header length other than 16, or a length over 64 KiB makes the rest of
    // the buffer one Malformed event. A lying length therefore cannot leave the parser waiting for
    // bytes.
    if (length < 16 || headerLength != 16 || length > 64 * 1024) {
      event.kind = ClientEvent::Kind::Malformed;
      event.raw = buffer.substr(offset);
      offset = buffer.size();
      events.push_back(std::move(event));
      break;
    }
    // The header is valid but the body has not all arrived yet; it stays in the buffer.
    if (buffer.size() - offset < length)
      break;
    event.raw = buffer.substr(offset, length);
    offset += length;
    if (operation == 7) {
      event.kind = ClientEvent::Kind::Greeting;
      // Parsed without exceptions: a body that is not JSON gives a discarded value, which is not
      // an object, so room and user stay 0.
      auto body = nlohmann::json::parse(event.raw.substr(16), nullptr, false);
      // A greeting of another shape greets no room, and is still answered.
      const auto number = [&body](const char* name) -> int64_t {
        const auto found = body.find(name);
        // A missing or non-integer field reads as 0.
        return found != body.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
      };
      if (body.is_object()) {
        event.roomId = number("roomid");
        event.userId = number("uid");
      }
    } else if (operation == 2) {
      event.kind = ClientEvent::Kind::KeepAlive;
    }
    events.push_back(std::move(event));
  }
  buffer.erase(0, offset);
  return events;
}

}  // namespace sitesim
