/*
 * Implements the first-version comment socket: default server settings shared under a mutex, the
 * hello and echo packets, and the hooks the base socket calls. Each open resets the decoder; once
 * connected, didOpen arms the first read, sends the hello and starts the echo loop. Each read is
 * framed by the V1 decoder, its packets are turned into room events, and these are posted as one
 * batch. A refused packet length then drops the connection instead of arming the next read.
 */
#include "danmaku/ZunoDanmakuSocket.h"

#include <mutex>

#include "danmaku/ZunoDanmakuBytes.h"
#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "platform/base/CheckedMutex.h"

namespace {

using PacketType = ZunoDanmakuV1Decoder::PacketType;

// Guards defaultHost() and defaultPort().
base::CheckedMutex& defaultServerMutex() {
  // A function-local static is built once, on first call, so the lock exists before any caller
  // takes it.
  static base::CheckedMutex mutex;
  return mutex;
}

// The service's comment server for rooms without one of their own.
std::string& defaultHost() {
  static std::string host = "comment.castnova.live";
  return host;
}

uint16_t& defaultPort() {
  static uint16_t port = ZunoDanmakuSocket::kDefaultCommentPort;
  return port;
}

}  // namespace

void ZunoDanmakuSocket::setDefaultCommentServer(std::string host, uint16_t port) {
  std::lock_guard lock(defaultServerMutex());
  defaultHost() = std::move(host);
  defaultPort() = port;
}

std::string ZunoDanmakuSocket::defaultCommentHost() {
  std::lock_guard lock(defaultServerMutex());
  return defaultHost();
}

uint16_t ZunoDanmakuSocket::defaultCommentPort() {
  std::lock_guard lock(defaultServerMutex());
  return defaultPort();
}

std::shared_ptr<ZunoDanmakuSocket> ZunoDanmakuSocket::initWithCid(int64_t cid, int64_t mid) {
  return initWithCid(cid, mid, std::string());
}

std::shared_ptr<ZunoDanmakuSocket> ZunoDanmakuSocket::initWithCid(int64_t cid,
                                                                  int64_t mid,
                                                                  const std::string& socketServer) {
  // An empty socketServer falls back to the default host, but the port is the default in both
  // cases.
  std::string host = socketServer.empty() ? defaultCommentHost() : socketServer;
  return std::make_shared<ZunoDanmakuSocket>(cid, mid, std::move(host), defaultCommentPort());
}

ZunoDanmakuSocket::ZunoDanmakuSocket(int64_t cid, int64_t mid, std::string host, uint16_t port)
    : ZunoDanmakuSocketBase(cid, mid, std::move(host), port) {}

std::vector<uint8_t> ZunoDanmakuSocket::helloPacket(int64_t cid, int64_t mid) {
  std::vector<uint8_t> out;
  ZunoDanmakuBytes::appendBE16(out, static_cast<uint16_t>(PacketType::Hello));
  ZunoDanmakuBytes::appendBE16(out, 12);  // the whole packet's length
  // Only the low 32 bits go out: a cid of 2^32 + 5 is sent as 5.
  ZunoDanmakuBytes::appendBE32(out, static_cast<uint32_t>(cid));
  ZunoDanmakuBytes::appendBE32(out, static_cast<uint32_t>(mid));
  return out;
}

std::vector<uint8_t> ZunoDanmakuSocket::echoPacket() {
  std::vector<uint8_t> out;
  ZunoDanmakuBytes::appendBE16(out, static_cast<uint16_t>(PacketType::Echo));
  // The type and the length alone make the whole 4-byte packet.
  ZunoDanmakuBytes::appendBE16(out, 4);
  return out;
}

void ZunoDanmakuSocket::willOpen() {
  // Bytes left over from a dropped connection belong to no packet of the new one.
  decoder_.reset();
}

void ZunoDanmakuSocket::didOpen() {
  // Armed before the hello, so a server that never answers runs into kFirstReadTimeout, which the
  // base reports as a possible wrong protocol version.
  transport().readAvailable(kFirstReadTimeout, 0);
  send(helloPacket(cid(), mid()));
  startKeepAlive(echoPacket(), kKeepAliveInterval);
}

void ZunoDanmakuSocket::didReceive(std::vector<uint8_t> data, long) {
  std::vector<ZunoRoomEvent> events;
  int64_t room = cid();
  // Taken before feeding, so that the check below sees only the framing errors of this read.
  const size_t framingErrors = decoder_.framingErrors();
  decoder_.feed(data.data(), data.size(),
                [&events, room](PacketType type, const uint8_t* packet, size_t length) {
                  auto more =
                      ZunoDanmakuCommandTranslator::firstVersionPacket(type, packet, length, room);
                  for (auto& event : more)
                    events.push_back(std::move(event));
                });
  // The connection stays: framing starts again with the next bytes. Only the observer hears.
  if (decoder_.framingErrors() != framingErrors) {
    report(ZunoDanmakuSocketEvent::Kind::WrongProtocol,
           "bytes from " + address() +
               " are not packets of the first protocol version; they were discarded");
  }
  // Posted before the refused-length check, so packets framed ahead of an overlong header still
  // reach the room.
  post(std::move(events));
  // A packet beyond what any message takes ends the connection at its header; the next one
  // starts clean after the version's delay.
  if (const auto refused = decoder_.refusedLength()) {
    reportTooLong(static_cast<int64_t>(*refused),
                  static_cast<int64_t>(ZunoDanmakuV1Decoder::kMaxPacketLength));
    // No new read is armed here; the base's disconnect handling schedules the reconnect.
    dropConnection();
    return;
  }
  // Each read arms the next one; without this call no further bytes would be read.
  transport().readAvailable(kReadTimeout, 0);
}
