/*
 * Frames the first protocol's stream. walk() reads each header, sizes the packet through
 * tableLength() and hands each whole packet over. feed() decides what to keep between reads: it
 * parses the caller's bytes in place when nothing is buffered, and its own buffer otherwise. Once
 * a length is refused, every later feed() returns at once until reset().
 */
#include "danmaku/ZunoDanmakuV1Decoder.h"

#include "danmaku/ZunoDanmakuBytes.h"

int ZunoDanmakuV1Decoder::tableLength(uint16_t type) {
  switch (type) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return kSelfLength;
    case 1:
      return 6;
    case 8:
      return 4;
    case 16:
      return 3;
    case 17:
      return 2;
    default:
      return kUnlisted;
  }
}

size_t ZunoDanmakuV1Decoder::walk(const uint8_t* data,
                                  size_t size,
                                  const PacketHandler& onPacket,
                                  bool& failed) {
  size_t offset = 0;
  failed = false;
  // Four bytes must be on hand even for types whose table length is 2 or 3, so such a packet at
  // the very end of the data waits for more bytes.
  while (size - offset >= kHeaderLength) {
    const uint8_t* packet = data + offset;
    uint16_t type = ZunoDanmakuBytes::readBE16(packet);
    int length = tableLength(type);
    if (length == kUnlisted) {
      failed = true;
      return size;
    }
    if (length == kSelfLength) {
      // Example: a header 00 02 00 0A frames a 10-byte Comment; with only 7 bytes on hand the loop
      // breaks and those 7 are kept.
      length = ZunoDanmakuBytes::readBE16(packet + 2);
      // A packet cannot be shorter than its own header: nothing after it can be framed.
      if (length < static_cast<int>(kHeaderLength)) {
        failed = true;
        return size;
      }
      // Refused before its body is waited for: the rest of the stream is not read.
      if (static_cast<size_t>(length) > kMaxPacketLength) {
        refusedLength_ = static_cast<size_t>(length);
        return size;
      }
    }
    if (size - offset < static_cast<size_t>(length))
      break;
    onPacket(static_cast<PacketType>(type), packet, static_cast<size_t>(length));
    offset += static_cast<size_t>(length);
  }
  return offset;
}

void ZunoDanmakuV1Decoder::feed(const uint8_t* data, size_t size, const PacketHandler& onPacket) {
  if (size == 0 || refusedLength_)
    return;
  bool failed = false;
  if (buffer_.empty()) {
    // Usual case: whole packets in the read itself; keep only an incomplete tail.
    size_t consumed = walk(data, size, onPacket, failed);
    // The rest of this read is dropped and nothing is buffered, so framing resumes at the first
    // byte of the next read.
    if (failed) {
      ++framingErrors_;
      return;
    }
    if (refusedLength_)
      return;
    buffer_.assign(data + consumed, data + size);
    return;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  size_t consumed = walk(buffer_.data(), buffer_.size(), onPacket, failed);
  if (failed)
    ++framingErrors_;
  if (failed || refusedLength_) {
    buffer_.clear();
    return;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

void ZunoDanmakuV1Decoder::reset() {
  // framingErrors_ is left as it is, so the count spans connections.
  buffer_.clear();
  refusedLength_.reset();
}
