#pragma once

#include <cstdint>
#include <string>

#include "danmaku/ZunoDanmakuSocketBase.h"
#include "danmaku/ZunoDanmakuV1Decoder.h"

// The first-version comment socket, for rooms whose meta names no comment server: TCP to the
// default comment host, a 12-byte hello with the room and user ids, a 4-byte echo every 30 s,
// packets framed by the V1 decoder, and a reconnect 10 s after the connection drops.
//
// Bytes that do not frame as this version are discarded (the connection stays) and told to the
// observer as the wrong protocol version. A packet that announces more than
// ZunoDanmakuV1Decoder::kMaxPacketLength ends the connection at its header, told to the
// observer as a failure; the reconnect follows as after any drop.
class ZunoDanmakuSocket final : public ZunoDanmakuSocketBase {
 public:
  static constexpr uint16_t kDefaultCommentPort = 88;
  static constexpr double kReconnectDelay = 10;

  // The default comment server. The host is build configuration; both can be pointed elsewhere
  // (the site simulator, a probe) before sockets are made.
  static void setDefaultCommentServer(std::string host, uint16_t port = kDefaultCommentPort);
  static std::string defaultCommentHost();
  static uint16_t defaultCommentPort();

  static std::shared_ptr<ZunoDanmakuSocket> initWithCid(int64_t cid, int64_t mid);
  // With a host of its own; an empty host means the default server.
  static std::shared_ptr<ZunoDanmakuSocket> initWithCid(int64_t cid,
                                                        int64_t mid,
                                                        const std::string& socketServer);

  // The hello: 01 01, the length 00 0C, the room id and the user id (4 bytes each, the low
  // 32 bits, as the wire format holds no more).
  static std::vector<uint8_t> helloPacket(int64_t cid, int64_t mid);
  static std::vector<uint8_t> echoPacket();

  void attach() override {}

  ZunoDanmakuSocket(int64_t cid, int64_t mid, std::string host, uint16_t port);

 protected:
  bool keepsTransport() const override { return false; }
  double reconnectDelay() const override { return kReconnectDelay; }
  void willOpen() override;
  void didOpen() override;
  void didReceive(std::vector<uint8_t> data, long tag) override;
  const char* versionName() const override { return "first"; }

 private:
  ZunoDanmakuV1Decoder decoder_;
};
