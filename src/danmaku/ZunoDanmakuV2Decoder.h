#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Frames the second comment protocol: every packet is a 16-byte big-endian header (packet
// length, header length 16, version, operation, sequence) followed by its body.
//
// The connection reads exactly what wantedLength() says (a header, then a body) and hands it to
// consume(); feed() does the same over bytes in arbitrary pieces, for fuzzing and benchmarks.
// Both share one state machine, so the socket and the tests frame alike. Pure: no socket, no
// clock.
class ZunoDanmakuV2Decoder {
 public:
  static constexpr size_t kHeaderLength = 16;
  // Longest packet accepted (header and body). The protocol sets no bound, but what a packet
  // carries does: a viewer count, or one comment, gift, welcome or room command, whose texts
  // are a few dozen characters each (a comment as long as the site lets a viewer write, names,
  // a gift's name, the reason of a cut-off). The largest such message takes under 2 KB; a
  // packet announced beyond this is no message of the site's, and ends the connection at its
  // header instead of making the client read, hold and lay out whatever the peer announces.
  static constexpr int64_t kMaxPacketLength = 16 * 1024;
  // Read tags for the socket: a header read and a body read.
  static constexpr long kHeaderTag = 233;
  static constexpr long kBodyTag = 234;

  // Operations.
  static constexpr int32_t kOpHeartbeat = 2;
  static constexpr int32_t kOpViewerCount = 3;
  static constexpr int32_t kOpCommand = 5;
  static constexpr int32_t kOpHandshake = 7;
  static constexpr int32_t kOpHandshakeReply = 8;

  struct Header {
    int32_t packetLength = 0;
    uint16_t headerLength = 0;
    uint16_t version = 0;
    int32_t operation = 0;
    int32_t sequence = 0;
  };

  // Called with each accepted packet (operation and body; the body stays valid only during
  // the call). A header whose operation is below 1 with an empty body is accepted silently.
  using FrameHandler =
      std::function<void(int32_t operation, const uint8_t* body, size_t bodyLength)>;

  // Checks a header: 16 bytes, header length 16, packet length from 16 to kMaxPacketLength.
  static std::optional<Header> parseHeader(const uint8_t* data, size_t size);
  // A whole packet with the given operation and body (version 0, sequence 0).
  static std::vector<uint8_t> encode(int32_t operation,
                                     const uint8_t* body = nullptr,
                                     size_t bodyLength = 0);

  size_t wantedLength() const { return wantingBody_ ? bodyLength_ : kHeaderLength; }
  long wantedTag() const { return wantingBody_ ? kBodyTag : kHeaderTag; }
  int32_t latestOperation() const { return latestOperation_; }

  // Takes exactly wantedLength() bytes. Answers false when the connection must end: a bad
  // header, the wrong number of bytes, or a body for an operation below 1.
  bool consume(const uint8_t* data, size_t size, const FrameHandler& onFrame);
  // Takes bytes in any pieces; answers false (and stops) on the first framing error, after
  // which the decoder must be reset().
  bool feed(const uint8_t* data, size_t size, const FrameHandler& onFrame);
  void reset();

 private:
  bool wantingBody_ = false;
  size_t bodyLength_ = 0;
  int32_t latestOperation_ = -1;
  bool failed_ = false;
  std::vector<uint8_t> pending_;  // feed(): bytes of an incomplete header or body
};
