/*
 * Builds and parses the first protocol's packets for CommentServer. Outgoing packets are a 2-byte
 * type followed, except for viewer counts, by a 2-byte length that counts the 4-byte header.
 * parseClient reads hellos and keep-alives off the front of the session buffer, and a greeting is
 * answered with the current viewer count.
 */
#include "site-sim/CommentServerV1.h"

namespace sitesim {

CommentServerV1::~CommentServerV1() {
  stop();
}

std::string CommentServerV1::packet(uint16_t type, const std::string& body, int declaredLength) {
  std::string out;
  appendBE16(out, type);
  // The default length includes the header: body "hi" as type 4 gives 00 04 00 06 68 69.
  appendBE16(out, uint16_t(declaredLength >= 0 ? declaredLength : int(body.size() + 4)));
  out += body;
  return out;
}

std::string CommentServerV1::viewerCountPacket(int32_t count) const {
  std::string out;
  appendBE16(out, 1);
  // Type 1 is followed by the 32-bit count with no length field, so a count of 121 gives 00 01 00
  // 00 00 79.
  uint32_t v = uint32_t(count);
  appendBE16(out, uint16_t(v >> 16));
  appendBE16(out, uint16_t(v & 0xFFFF));
  return out;
}

std::string CommentServerV1::commandPacket(const std::string& json) const {
  return packet(4, json);
}

std::string CommentServerV1::textPacket(const std::string& text) {
  return packet(2, text);
}

std::string CommentServerV1::greetingReply() const {
  return viewerCountPacket(viewerCount());
}

std::vector<CommentServer::ClientEvent> CommentServerV1::parseClient(std::string& buffer) const {
  std::vector<ClientEvent> events;
  size_t offset = 0;
  // A hello whose 12 bytes have not all arrived stays buffered. Any unknown header turns the rest
  // of the buffer into one Malformed event and consumes it.
  while (buffer.size() - offset >= 4) {
    uint16_t type = uint16_t((uint8_t(buffer[offset]) << 8) | uint8_t(buffer[offset + 1]));
    uint16_t length = uint16_t((uint8_t(buffer[offset + 2]) << 8) | uint8_t(buffer[offset + 3]));
    ClientEvent event;
    if (type == 0x0101 && length == 12) {
      if (buffer.size() - offset < 12)
        break;
      event.kind = ClientEvent::Kind::Greeting;
      event.raw = buffer.substr(offset, 12);
      // Room and user are read as signed 32-bit values.
      event.roomId = int32_t(readBE32(buffer, offset + 4));
      event.userId = int32_t(readBE32(buffer, offset + 8));
      offset += 12;
    } else if (type == 0x0102 && length == 4) {
      event.kind = ClientEvent::Kind::KeepAlive;
      event.raw = buffer.substr(offset, 4);
      offset += 4;
    } else {
      event.kind = ClientEvent::Kind::Malformed;
      event.raw = buffer.substr(offset);
      offset = buffer.size();
    }
    events.push_back(std::move(event));
  }
  buffer.erase(0, offset);
  return events;
}

}  // namespace sitesim
