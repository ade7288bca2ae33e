/*
 * Builds a minimal PNG in memory from raw 8-bit RGB or RGBA pixels. Each row gets a leading filter
 * byte of 0, the rows are deflated with zlib's compress, and the result is wrapped in IHDR, IDAT
 * and IEND chunks after the PNG signature.
 */
#include "site-sim/Png.h"

#include <zlib.h>

#include <cstdint>

namespace sitesim {

namespace {

// Writes the four bytes most significant first, as PNG requires; 300 gives 00 00 01 2C.
void putBigEndian(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length counts only the data, while the CRC covers the four type bytes and the data.
void chunk(std::string& png, const char* type, const std::string& data) {
  putBigEndian(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  putBigEndian(png, static_cast<uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string Png::encode(int width, int height, Channels channels, const std::string& pixels) {
  // The value of `channels` is used as bytes per pixel, so with value 4 a 2x2 image has 8-byte
  // rows and 18 raw bytes including filter bytes. `pixels` must hold at least rowBytes times
  // height bytes.
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    raw.append(pixels, static_cast<size_t>(y) * rowBytes, rowBytes);
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header += '\x08';  // 8 bits a channel
  // Colour type 6 is truecolour with alpha and type 2 is truecolour. The three zero bytes select
  // deflate compression, the standard filter method and no interlacing.
  header += channels == Channels::Rgba ? '\x06' : '\x02';
  header += std::string("\x00\x00\x00", 3);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace sitesim
