/*
 * Runs the second-version comment socket on the base's queue, where the base calls its hooks.
 * willOpen and didOpen reset the one decoder, so a new connection starts with no bytes from the
 * old one. didOpen issues the first read and sends the JSON handshake. Each read goes to the
 * decoder and then issues the next read, sized and tagged by the decoder. A handshake reply starts
 * the heartbeat loop, other packets become room events for post(), and bytes the decoder refuses
 * are reported and end the connection.
 */
#include "danmaku/ZunoDanmakuSocketV2.h"

#include "danmaku/ZunoDanmakuBytes.h"
#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "platform/base/Json.h"

std::shared_ptr<ZunoDanmakuSocketV2> ZunoDanmakuSocketV2::initWithCid(
    int64_t cid,
    int64_t mid,
    const std::string& socketServer,
    int32_t port) {
  // A port beyond 16 bits is not cut down to another port that may well answer: it is no
  // port, and every attempt is refused and told.
  const uint16_t usable = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
  return std::make_shared<ZunoDanmakuSocketV2>(cid, mid, socketServer, usable);
}

ZunoDanmakuSocketV2::ZunoDanmakuSocketV2(int64_t cid, int64_t mid, std::string host, uint16_t port)
    : ZunoDanmakuSocketBase(cid, mid, std::move(host), port) {}

std::vector<uint8_t> ZunoDanmakuSocketV2::heartbeatPacket() {
  return ZunoDanmakuV2Decoder::encode(ZunoDanmakuV2Decoder::kOpHeartbeat);
}

std::vector<uint8_t> ZunoDanmakuSocketV2::handshakePacket(int64_t cid, int64_t mid) {
  // Keys are written in order, so "roomid" comes before "uid".
  std::string body = base::Json::write(
      base::Value::dictionary({{"roomid", base::Value(cid)}, {"uid", base::Value(mid)}}));
  return ZunoDanmakuV2Decoder::encode(ZunoDanmakuV2Decoder::kOpHandshake,
                                      reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

void ZunoDanmakuSocketV2::attach() {
  // The work moves onto the socket's queue, where the keep-alive state lives; the weak pointer
  // keeps a pending block from holding the socket alive, and does nothing once it is gone.
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  queue()->async([weak] {
    auto self = std::static_pointer_cast<ZunoDanmakuSocketV2>(weak.lock());
    if (self)
      self->startKeepAlive(heartbeatPacket(), 0);
  });
}

void ZunoDanmakuSocketV2::willOpen() {
  decoder_.reset();
}

void ZunoDanmakuSocketV2::didOpen() {
  decoder_.reset();
  // The first read waits kFirstReadTimeout (10 s), not kReadTimeout (40 s), and is queued before
  // the handshake goes out.
  transport().readToLength(decoder_.wantedLength(), kFirstReadTimeout, decoder_.wantedTag());
  send(handshakePacket(cid(), mid()));
}

void ZunoDanmakuSocketV2::didReceive(std::vector<uint8_t> data, long tag) {
  // A read whose tag the decoder no longer expects is ignored, and no further read is issued from
  // it.
  if (tag != decoder_.wantedTag())
    return;
  std::vector<ZunoRoomEvent> events;
  bool heartbeat = false;
  int64_t room = cid();
  bool ok = decoder_.consume(
      data.data(), data.size(),
      [&events, &heartbeat, room](int32_t operation, const uint8_t* body, size_t length) {
        if (operation == ZunoDanmakuV2Decoder::kOpHandshakeReply) {
          heartbeat = true;
          return;
        }
        events = ZunoDanmakuCommandTranslator::secondVersionFrame(operation, body, length, room);
      });
  // The reason is reported before dropping, while the decoder still holds the operation it
  // refused.
  if (!ok) {
    reportRefused(data, tag);
    dropConnection();
    return;
  }
  post(std::move(events));
  // One heartbeat loop per connection: a repeated handshake reply starts no second loop.
  if (heartbeat && !keepAliveRunning())
    startKeepAlive(heartbeatPacket(), 0);
  // Reads are chained: each handled read issues the next with the decoder's wanted length and tag,
  // now with the 40 s timeout.
  transport().readToLength(decoder_.wantedLength(), kReadTimeout, decoder_.wantedTag());
}

void ZunoDanmakuSocketV2::reportRefused(const std::vector<uint8_t>& data, long tag) {
  using Kind = ZunoDanmakuSocketEvent::Kind;
  // A refused body is an operation below 1 that carries a body.
  if (tag == ZunoDanmakuV2Decoder::kBodyTag) {
    report(Kind::Failed, "a body from " + address() + " for operation " +
                             std::to_string(decoder_.latestOperation()) +
                             ", which no operation below 1 may carry");
    return;
  }
  if (data.size() != ZunoDanmakuV2Decoder::kHeaderLength) {
    report(Kind::Failed, "a short header from " + address());
    return;
  }
  // The header holds a big-endian 32-bit packet length at offset 0 and a 16-bit header length at
  // offset 4.
  const auto headerLength = ZunoDanmakuBytes::readBE16(data.data() + 4);
  const auto packetLength = ZunoDanmakuBytes::readBE32(data.data());
  // Example: a header length of 16 with a packet length of 10 is the wrong protocol. A header
  // length of 16 with a packet length above kMaxPacketLength falls through to the too-long report.
  if (headerLength != ZunoDanmakuV2Decoder::kHeaderLength ||
      packetLength < static_cast<int32_t>(ZunoDanmakuV2Decoder::kHeaderLength)) {
    report(Kind::WrongProtocol,
           address() + " does not speak the second protocol version (a header of length " +
               std::to_string(headerLength) + " and packet length " + std::to_string(packetLength) +
               ")");
    return;
  }
  reportTooLong(packetLength, ZunoDanmakuV2Decoder::kMaxPacketLength);
}
