/*
 * Wraps zlib to gzip a buffer in one call, to inflate gzip or zlib data with a cap on output, and
 * to check for the gzip magic bytes. compress reports failure as an empty string; decompress
 * reports it as no value.
 */
#include "site-sim/Gzip.h"

#include <zlib.h>

namespace sitesim {

std::string Gzip::compress(std::string_view data) {
  z_stream zs{};
  // Window bits 15 + 16 ask zlib to write a gzip header and trailer instead of zlib framing.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  std::string out;
  // A single deflate call with Z_FINISH needs all its output room up front; deflateBound supplies
  // it, plus some spare.
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END)
    return {};
  out.resize(produced);
  return out;
}

std::optional<std::string> Gzip::decompress(std::string_view data, size_t maxBytes) {
  z_stream zs{};
  // Window bits 15 + 32 let inflate detect a gzip or zlib header by itself.
  if (inflateInit2(&zs, 15 + 32) != Z_OK)
    return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof(chunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      return std::nullopt;
    }
    size_t got = sizeof(chunk) - zs.avail_out;
    // The cap is checked before appending, so the result never grows past maxBytes even for highly
    // compressible input.
    if (out.size() + got > maxBytes) {
      inflateEnd(&zs);
      return std::nullopt;
    }
    out.append(chunk, got);
    if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
      // Input ended before the stream did.
      inflateEnd(&zs);
      return std::nullopt;
    }
  }
  inflateEnd(&zs);
  return out;
}

bool Gzip::looksCompressed(std::string_view data) {
  return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f &&
         static_cast<unsigned char>(data[1]) == 0x8b;
}

}  // namespace sitesim
