#pragma once

// Small helpers for tests that build compact fonts by hand and open them as faces.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FtfFontBuilder.h"
#include "uikit/EtFace.h"
#include "uikit/EtFontConverter.h"

namespace ftftest {

using Bytes = std::vector<uint8_t>;

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One FreeType library for a test.
class Library {
 public:
  Library() { FT_Init_FreeType(&library_); }
  ~Library() { FT_Done_FreeType(library_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

// Big-endian byte list helpers for writing glyph programs by hand.
inline void add16(Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// An outline record with two-byte coordinates.
inline Bytes outlineRecord(int anchors,
                           const std::vector<std::pair<int, int>>& points,
                           const Bytes& flags,
                           const Bytes& links,
                           bool more = false) {
  Bytes out = {static_cast<uint8_t>(0x80 | (more ? 0x40 : 0)), static_cast<uint8_t>(anchors)};
  add16(out, static_cast<int>(points.size()) - anchors);
  for (auto [x, y] : points) {
    add16(out, x);
    add16(out, y);
  }
  out.insert(out.end(), flags.begin(), flags.end());
  out.insert(out.end(), links.begin(), links.end());
  return out;
}

// Glyph `glyph` of `face` as stock FreeType loads it unscaled.
inline FtfOutline stockOutline(FT_Face face, FT_UInt glyph) {
  FtfOutline out;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0)
    return out;
  const FT_Outline& o = face->glyph->outline;
  out.points.assign(o.points, o.points + o.n_points);
  for (int i = 0; i < o.n_points; ++i)
    out.tags.push_back(FT_CURVE_TAG(o.tags[i]));
  for (int i = 0; i < o.n_contours; ++i)
    out.contourEnds.push_back(static_cast<uint16_t>(o.contours[i]));
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace ftftest
