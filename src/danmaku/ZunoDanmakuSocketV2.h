#pragma once

#include <cstdint>
#include <string>

#include "danmaku/ZunoDanmakuSocketBase.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"

// The second-version comment socket, for rooms whose meta names a comment server: TCP to that
// host and port, a JSON handshake that joins the room, a heartbeat every 30 s from the
// handshake reply on, 16-byte framed packets, and a reconnect 1 s after the connection drops.
// Packets longer than ZunoDanmakuV2Decoder::kMaxPacketLength end the connection.
//
// What ends a connection is told to the observer: a header whose header length is not 16 or
// whose packet length is below it is the wrong protocol version; a packet over the bound, or a
// body for an operation below 1, is a failure.
class ZunoDanmakuSocketV2 final : public ZunoDanmakuSocketBase {
 public:
  static constexpr double kReconnectDelay = 1;

  // A port outside 1-65535 is refused: the socket never connects, and each attempt is told as
  // one with an unusable host and port.
  static std::shared_ptr<ZunoDanmakuSocketV2> initWithCid(int64_t cid,
                                                          int64_t mid,
                                                          const std::string& socketServer,
                                                          int32_t port);

  static std::vector<uint8_t> heartbeatPacket();
  // {"roomid":<cid>,"uid":<mid>} with no white space, as operation 7.
  static std::vector<uint8_t> handshakePacket(int64_t cid, int64_t mid);

  // Sends a heartbeat now and keeps the heartbeat loop of the current connection going.
  void attach() override;

  ZunoDanmakuSocketV2(int64_t cid, int64_t mid, std::string host, uint16_t port);

 protected:
  bool keepsTransport() const override { return true; }
  double reconnectDelay() const override { return kReconnectDelay; }
  void willOpen() override;
  void didOpen() override;
  void didReceive(std::vector<uint8_t> data, long tag) override;
  const char* versionName() const override { return "second"; }

 private:
  // Why the decoder refused `data` (read with `tag`), for the observer.
  void reportRefused(const std::vector<uint8_t>& data, long tag);

  ZunoDanmakuV2Decoder decoder_;
};
