/*
 * Frames the second protocol one header or one body at a time. consume() is the single step;
 * wantingBody_, bodyLength_ and latestOperation_ carry a header's facts to the body read after it.
 * feed() cuts arbitrary pieces into those steps and holds a partial one in pending_. Any failure
 * sets failed_, which only reset() clears.
 */
#include "danmaku/ZunoDanmakuV2Decoder.h"

#include <algorithm>

#include "danmaku/ZunoDanmakuBytes.h"

std::optional<ZunoDanmakuV2Decoder::Header> ZunoDanmakuV2Decoder::parseHeader(const uint8_t* data,
                                                                              size_t size) {
  if (size != kHeaderLength || !data)
    return std::nullopt;
  Header header;
  header.packetLength = ZunoDanmakuBytes::readBE32(data);
  header.headerLength = ZunoDanmakuBytes::readBE16(data + 4);
  header.version = ZunoDanmakuBytes::readBE16(data + 6);
  header.operation = ZunoDanmakuBytes::readBE32(data + 8);
  header.sequence = ZunoDanmakuBytes::readBE32(data + 12);
  if (header.headerLength != kHeaderLength)
    return std::nullopt;
  // With the header length fixed at 16, these bounds keep the body length, packetLength - 16,
  // between 0 and 16368.
  if (header.packetLength < static_cast<int32_t>(kHeaderLength))
    return std::nullopt;
  if (header.packetLength > kMaxPacketLength)
    return std::nullopt;
  return header;
}

std::vector<uint8_t> ZunoDanmakuV2Decoder::encode(int32_t operation,
                                                  const uint8_t* body,
                                                  size_t bodyLength) {
  std::vector<uint8_t> out;
  out.reserve(kHeaderLength + bodyLength);
  // Example: encode(kOpHeartbeat) gives 16 bytes: length 16, header length 16, version 0,
  // operation 2, sequence 0.
  ZunoDanmakuBytes::appendBE32(out, static_cast<uint32_t>(kHeaderLength + bodyLength));
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(kHeaderLength));
  out.push_back(0);
  out.push_back(0);
  ZunoDanmakuBytes::appendBE32(out, static_cast<uint32_t>(operation));
  ZunoDanmakuBytes::appendBE32(out, 0);
  if (bodyLength)
    out.insert(out.end(), body, body + bodyLength);
  return out;
}

bool ZunoDanmakuV2Decoder::consume(const uint8_t* data, size_t size, const FrameHandler& onFrame) {
  if (failed_)
    return false;
  if (!wantingBody_) {
    auto header = parseHeader(data, size);
    if (!header) {
      failed_ = true;
      return false;
    }
    latestOperation_ = header->operation;
    bodyLength_ = static_cast<size_t>(header->packetLength) - kHeaderLength;
    if (bodyLength_ == 0) {
      // Nothing to read for this packet: handled at once, its outcome not checked.
      if (latestOperation_ >= 1)
        onFrame(latestOperation_, nullptr, 0);
      return true;
    }
    // wantingBody_ is set only for a body of at least one byte, so wantedLength() never answers 0
    // and the loop in feed() always advances.
    wantingBody_ = true;
    return true;
  }
  if (size != bodyLength_) {
    failed_ = true;
    return false;
  }
  // The state is cleared before the operation is checked, so a refused body still leaves the
  // decoder expecting a header; failed_ alone stops it.
  wantingBody_ = false;
  bodyLength_ = 0;
  if (latestOperation_ < 1) {
    failed_ = true;
    return false;
  }
  onFrame(latestOperation_, data, size);
  return true;
}

bool ZunoDanmakuV2Decoder::feed(const uint8_t* data, size_t size, const FrameHandler& onFrame) {
  if (failed_)
    return false;
  size_t offset = 0;
  // Finish a header or body begun in an earlier piece.
  if (!pending_.empty()) {
    // Example: a header split into 10 and 6 bytes. The first feed keeps 10 in pending_; the second
    // takes the 6 it needs and consumes all 16.
    size_t need = wantedLength() - pending_.size();
    size_t take = std::min(need, size);
    pending_.insert(pending_.end(), data, data + take);
    offset = take;
    if (pending_.size() < wantedLength())
      return true;
    std::vector<uint8_t> whole;
    // The swap leaves pending_ empty, as the walk and the tail saving below expect.
    whole.swap(pending_);
    if (!consume(whole.data(), whole.size(), onFrame))
      return false;
  }
  // Then walk the rest in place.
  while (size - offset >= wantedLength()) {
    size_t length = wantedLength();
    if (!consume(data + offset, length, onFrame))
      return false;
    offset += length;
  }
  if (offset < size)
    pending_.assign(data + offset, data + size);
  return true;
}

void ZunoDanmakuV2Decoder::reset() {
  wantingBody_ = false;
  bodyLength_ = 0;
  latestOperation_ = -1;
  failed_ = false;
  pending_.clear();
}
