/*
 * Reads and appends 16- and 32-bit integers high byte first; the readers need two or four readable
 * bytes at p.
 */
#pragma once

#include <cstdint>
#include <vector>

// Big-endian integers as both comment protocols put them on the wire.
class ZunoDanmakuBytes {
 public:
  static uint16_t readBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
  static int32_t readBE32(const uint8_t* p) {
    // Assembled unsigned and then cast, so the bytes FF FF FF FE read as -2.
    return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                (uint32_t{p[2]} << 8) | uint32_t{p[3]});
  }
  static void appendBE16(std::vector<uint8_t>& out, uint16_t v) {
    // 0x1234 is appended as 0x12 then 0x34.
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  static void appendBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
};
