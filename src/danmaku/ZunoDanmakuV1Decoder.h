#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "danmaku/ZunoDanmakuV2Decoder.h"

// Splits the first comment protocol's byte stream into packets. A packet starts with a 2-byte
// big-endian type; its length comes from a table by type, or (table length 0) from its own
// 2-byte length at offset 2, which counts the 4 header bytes. Bytes that cannot be framed (an
// unlisted type, or a self-declared length shorter than the header) clear the buffer, and
// framing starts again with the next bytes that arrive. A packet that declares more than
// kMaxPacketLength is refused at its header: nothing of it or after it is framed until
// reset(), and the connection must end.
//
// Pure: no socket, no clock. The socket feeds it what it reads; fuzzing feeds it anything.
class ZunoDanmakuV1Decoder {
 public:
  static constexpr size_t kHeaderLength = 4;
  static constexpr int kUnlisted = -1;
  static constexpr int kSelfLength = 0;
  // Longest packet accepted, header included: what a packet of the second version may be, as
  // both carry the same messages.
  static constexpr size_t kMaxPacketLength = ZunoDanmakuV2Decoder::kMaxPacketLength;

  // Packet types with a meaning for the client. The other types the length table lists carry
  // nothing the client reads; a packet of one of them is still framed and handed over.
  enum class PacketType : uint16_t {
    // From the server.
    ViewerCount = 1,  // the count, 4 bytes at offset 2
    Comment = 2,      // a plain comment, UTF-8 text from offset 4
    Command = 4,      // a JSON command, UTF-8 from offset 4
    // From the client.
    Hello = 0x0101,  // room id and user id
    Echo = 0x0102,   // the keep-alive
  };

  // Called for each complete packet, in order; `packet` points at its first byte (the type)
  // and stays valid only during the call.
  using PacketHandler = std::function<void(PacketType type, const uint8_t* packet, size_t length)>;

  // The packet-length table: -1 unlisted, 0 carries its own length, else the fixed length.
  static int tableLength(uint16_t type);

  // Appends `size` bytes and hands over every packet that is complete.
  void feed(const uint8_t* data, size_t size, const PacketHandler& onPacket);
  // Drops everything buffered (a new connection starts clean).
  void reset();

  size_t buffered() const { return buffer_.size(); }
  // How often unframeable bytes cleared the buffer.
  size_t framingErrors() const { return framingErrors_; }
  // The length a packet declared beyond kMaxPacketLength, once one did (until reset()).
  std::optional<size_t> refusedLength() const { return refusedLength_; }

 private:
  // Walks [data, data + size) by offset; answers how many bytes were consumed, or size when a
  // framing error discarded the rest.
  size_t walk(const uint8_t* data, size_t size, const PacketHandler& onPacket, bool& failed);

  std::vector<uint8_t> buffer_;
  size_t framingErrors_ = 0;
  std::optional<size_t> refusedLength_;
};
