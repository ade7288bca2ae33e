/*
 * Reads glyphs from a compact format held in the kTagFtfh header table and the kTagFtfg data
 * table, indexed by the font's loca. open parses the header, per-size rounding modes, optional
 * per-glyph thresholds and locations, and must succeed before any decoding. decode turns a glyph's
 * records into pieces, each a list of anchors and outline points under a transform. It recurses
 * into referenced glyphs, composing their transforms, with one budget shared by the whole
 * recursion. loadGlyph places each piece's points, scaled or in font units, rounds them by the
 * size's modes and emits one contour per piece.
 */
#include "uikit/FtfFace.h"

#include <algorithm>
#include <utility>

#include "uikit/FontTableTags.h"

#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

namespace {

// Work allowed for one glyph: every decode step and every point made counts once, so that
// glyphs which place the same base many times over cannot grow without end.
constexpr uint32_t kDecodeBudget = 1u << 18;

// Arithmetic on 64-bit values wraps instead of overflowing: glyph programs come from files.
int64_t mul(int64_t a, int64_t b) {
  // Going through uint64_t makes overflow wrap modulo 2^64 instead of being undefined.
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t neg(int64_t a) {
  return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
}

// Tag 0 with a null buffer asks FreeType for the whole file's length.
FT_Error fileLength(FT_Face face, FT_ULong* length) {
  *length = 0;
  return FT_Load_Sfnt_Table(face, 0, 0, nullptr, length);
}

// Reads a whole table, refusing a length that the file cannot hold.
FT_Error readTable(FT_Face face, FT_ULong tag, std::vector<uint8_t>& out) {
  FT_ULong length = 0;
  FT_Error error = FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length);
  if (error)
    return error;
  FT_ULong file = 0;
  // When the file length cannot be read, the table length goes unchecked.
  if (fileLength(face, &file) == 0 && length > file)
    return FT_Err_Invalid_Table;
  out.resize(length);
  if (length == 0)
    return 0;
  return FT_Load_Sfnt_Table(face, tag, 0, out.data(), &length);
}

// Bounded big-endian reads over one table or one glyph's data.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Each read checks the bytes left first and leaves the position unchanged on failure.
  bool u8(uint8_t& v) {
    if (pos_ + 1 > size_)
      return false;
    v = data_[pos_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (pos_ + 2 > size_)
      return false;
    v = static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (pos_ + 4 > size_)
      return false;
    v = static_cast<uint32_t>(data_[pos_]) << 24 | static_cast<uint32_t>(data_[pos_ + 1]) << 16 |
        static_cast<uint32_t>(data_[pos_ + 2]) << 8 | data_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  // A signed value of the given width: 1 is one byte, every other width two.
  bool value(uint32_t width, int64_t& v) {
    if (width == 1) {
      uint8_t b = 0;
      if (!u8(b))
        return false;
      v = static_cast<int8_t>(b);
      return true;
    }
    uint16_t w = 0;
    if (!u16(w))
      return false;
    v = static_cast<int16_t>(w);
    return true;
  }
  bool bytes(size_t count, std::vector<uint8_t>& out) {
    // Compared as `size_ - pos_`, so a huge count cannot wrap past the end.
    if (count > size_ - pos_)
      return false;
    out.assign(data_ + pos_, data_ + pos_ + count);
    pos_ += count;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Rounds one coordinate with 64 as one step. A mode whose top two bits are 2 puts every value at
// the centre of its 64-unit cell, and 1 does so for anchors only. Otherwise, when both the point's
// flag bit and the mode's enable bit are set, the 2-bit kind at kindShift picks the nearest
// multiple (2) or the cell centre (1). For example, v = 100 gives 96 at the centre and 128 at the
// nearest multiple; every other case returns v.
int64_t roundValue(int64_t v,
                   uint8_t mode,
                   bool flagBit,
                   int enableBit,
                   int kindShift,
                   bool anchor) {
  const int top = mode >> 6;
  if (top == 2 || (anchor && top == 1))
    return add(v & ~int64_t{63}, 32);
  if (flagBit && (mode & enableBit)) {
    const int kind = (mode >> kindShift) & 3;
    if (kind == 2)
      return add(v, 32) & ~int64_t{63};
    if (kind == 1)
      return add(v & ~int64_t{63}, 32);
  }
  return v;
}

}  // namespace

// Composes two transforms with this one outer. Matrix products are shifted right by 6, so 64
// stands for 1. The inner offsets pass through the outer matrix and gain the outer offsets, and
// the f[6] scales multiply. For example, with off-diagonal entries at 0, outer f[0] = 128 and
// inner f[0] = 96 give (128 * 96) >> 6 = 192.
FtfTransform FtfTransform::compose(const FtfTransform& inner) const {
  const int64_t* t = f;
  const int64_t* d = inner.f;
  FtfTransform r;
  r.f[0] = add(mul(t[0], d[0]), mul(t[2], d[1])) >> 6;
  r.f[1] = add(mul(t[1], d[0]), mul(t[3], d[1])) >> 6;
  r.f[2] = add(mul(t[0], d[2]), mul(t[2], d[3])) >> 6;
  r.f[3] = add(mul(t[1], d[2]), mul(t[3], d[3])) >> 6;
  r.f[4] = add(add(mul(t[0], d[4]), mul(t[2], d[5])) >> 6, t[4]);
  r.f[5] = add(add(mul(t[1], d[4]), mul(t[3], d[5])) >> 6, t[5]);
  r.f[6] = mul(d[6], t[6]) >> 6;
  return r;
}

void FtfOutline::clear() {
  points.clear();
  tags.clear();
  contourEnds.clear();
  flags = 0;
  advance = 0;
}

// A face counts as compact when bytes 52-53 of head, its glyphDataFormat, equal kGlyphDataFormat.
bool FtfFace::isCompact(FT_Face face) {
  if (!face)
    return false;
  uint8_t head[54];
  FT_ULong length = sizeof head;
  if (FT_Load_Sfnt_Table(face, kTagHead, 0, head, &length) != 0)
    return false;
  return (head[52] << 8 | head[53]) == kGlyphDataFormat;
}

FT_Error FtfFace::open(FT_Face face, std::unique_ptr<FtfFace>* out) {
  if (!face || !out)
    return FT_Err_Invalid_Argument;
  out->reset();
  // A face that is not compact answers success with a null reader.
  if (!isCompact(face))
    return 0;

  std::unique_ptr<FtfFace> ftf(new FtfFace(face));
  std::vector<uint8_t> header;
  if (FT_Error error = readTable(face, kTagFtfh, header))
    return error;
  ByteReader in(header.data(), header.size());
  uint32_t version = 0;
  uint8_t widths = 0;
  uint8_t shift = 0;
  uint16_t ox = 0, oy = 0;
  // The header holds, in order, version, glyph count, grid size, grid shift, packed widths, origin
  // x and y, and the first and last sizes.
  if (!in.u32(version) || !in.u32(ftf->glyphCount_) || !in.u16(ftf->gridSize_) || !in.u8(shift) ||
      !in.u8(widths) || !in.u16(ox) || !in.u16(oy) || !in.u8(ftf->firstSize_) ||
      !in.u8(ftf->lastSize_)) {
    return FT_Err_Invalid_Table;
  }
  // A size table that ends before it starts has no meaning; refuse it rather than wrap.
  if (ftf->lastSize_ < ftf->firstSize_)
    return FT_Err_Invalid_Table;
  // There is one rounding-mode byte per size from firstSize_ to lastSize_ inclusive; sizes 8 to 20
  // give 13 bytes.
  if (!in.bytes(size_t{ftf->lastSize_} - ftf->firstSize_ + 1, ftf->roundingModes_))
    return FT_Err_Invalid_Table;
  uint32_t rangeCount = 0;
  if (!in.u32(rangeCount))
    return FT_Err_Invalid_Table;
  // Thresholds are optional. The last glyph they cover is clamped to 32 bits; for example, start
  // 10 with 5 bytes covers glyphs 10 to 14.
  if (rangeCount != 0) {
    if (!in.u32(ftf->rangeStart_) || !in.bytes(rangeCount, ftf->thresholds_))
      return FT_Err_Invalid_Table;
    ftf->hasThresholds_ = true;
    ftf->rangeLast_ = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{ftf->rangeStart_} + rangeCount - 1, UINT32_MAX));
  }
  // The grid size must be exactly 2^shift; for example, shift 6 needs 64.
  if (shift > 15 || ftf->gridSize_ != (1u << shift))
    return FT_Err_Invalid_PPem;
  if (version != 0x00010000)
    return FT_Err_Invalid_Version;
  ftf->gridShift_ = shift;
  // The high nibble is the width of matrix and scale fields, and the low nibble that of offsets
  // and point values. ByteReader::value reads one byte for width 1 and two for any other width.
  ftf->widthMatrix_ = widths >> 4;
  ftf->widthOffset_ = widths & 0x0F;
  ftf->originX_ = static_cast<int16_t>(ox);
  ftf->originY_ = static_cast<int16_t>(oy);

  FT_ULong glyphData = 0;
  if (FT_Error error = FT_Load_Sfnt_Table(face, kTagFtfg, 0, nullptr, &glyphData))
    return error;
  FT_ULong file = 0;
  // The glyph data may not claim more bytes than the file has.
  if (fileLength(face, &file) == 0 && glyphData > file)
    return FT_Err_Invalid_Table;
  ftf->glyphDataLength_ = glyphData;

  uint8_t head[54];
  FT_ULong headLength = sizeof head;
  if (FT_Error error = FT_Load_Sfnt_Table(face, kTagHead, 0, head, &headLength))
    return error;
  // A non-zero indexToLocFormat means 4-byte entries. Short entries store half the offset, so
  // 0x0123 becomes 0x0246. The entry count comes from the table size, so the individual reads
  // cannot run short.
  const bool longOffsets = (head[50] << 8 | head[51]) != 0;
  std::vector<uint8_t> loca;
  if (readTable(face, kTagLoca, loca) != 0)
    return FT_Err_Locations_Missing;
  ByteReader locaIn(loca.data(), loca.size());
  const size_t entries = loca.size() / (longOffsets ? 4 : 2);
  ftf->loca_.reserve(entries);
  for (size_t i = 0; i < entries; ++i) {
    if (longOffsets) {
      uint32_t v = 0;
      locaIn.u32(v);
      ftf->loca_.push_back(v);
    } else {
      uint16_t v = 0;
      locaIn.u16(v);
      ftf->loca_.push_back(uint32_t{v} * 2);
    }
  }
  *out = std::move(ftf);
  return 0;
}

// A glyph with no location, or whose end is not after its start, answers an empty glyph rather
// than an error. The end is clamped to the glyph data table.
FT_Error FtfFace::location(uint32_t glyph, uint32_t* offset, uint32_t* length) const {
  *offset = 0;
  *length = 0;
  if (size_t{glyph} + 1 >= loca_.size())
    return 0;
  const uint64_t start = loca_[glyph];
  const uint64_t end = std::min<uint64_t>(loca_[glyph + 1], glyphDataLength_);
  if (start >= end)
    return 0;
  *offset = static_cast<uint32_t>(start);
  *length = static_cast<uint32_t>(end - start);
  return 0;
}

FT_Error FtfFace::decodeGlyph(uint32_t glyph,
                              const FtfTransform& transform,
                              std::vector<FtfPiece>& pieces) const {
  // Each top-level call gets a fresh budget, which every nested decode draws from by reference.
  uint32_t budget = kDecodeBudget;
  return decode(glyph, transform, pieces, 0, budget);
}

FT_Error FtfFace::decode(uint32_t glyph,
                         const FtfTransform& transform,
                         std::vector<FtfPiece>& pieces,
                         int depth,
                         uint32_t& budget) const {
  // A derived record that reaches its own glyph again would recurse for ever.
  if (depth > kMaxDepth)
    return FT_Err_Invalid_Composite;
  // Every decode step costs one unit of budget.
  if (budget == 0)
    return FT_Err_Array_Too_Large;
  --budget;
  if (glyph >= glyphCount_)
    return FT_Err_Invalid_Glyph_Index;
  uint32_t offset = 0, length = 0;
  if (FT_Error error = location(glyph, &offset, &length))
    return error;
  if (length == 0)
    return 0;
  std::vector<uint8_t> frame(length);
  FT_ULong got = length;
  if (FT_Error error = FT_Load_Sfnt_Table(face_, kTagFtfg, offset, frame.data(), &got))
    return error;

  // `start` is remembered so that a failure removes only the pieces this call added.
  const size_t start = pieces.size();
  ByteReader in(frame.data(), frame.size());
  const uint32_t w1 = widthMatrix_;
  const uint32_t w2 = widthOffset_;
  // Mask bits 0 to 6 say which fields follow. Fields 4 and 5 are offsets, read at the offset width
  // and multiplied by 64; the rest are read at the matrix width. Absent fields keep the value the
  // transform started with.
  auto readFields = [&](uint8_t mask, FtfTransform& t) {
    for (int i = 0; i < 7; ++i) {
      if (!(mask & (1 << i)))
        continue;
      if (!in.value(i == 4 || i == 5 ? w2 : w1, t.f[i]))
        return false;
    }
    t.f[4] = mul(t.f[4], 64);
    t.f[5] = mul(t.f[5], 64);
    return true;
  };

  FT_Error error = 0;
  uint8_t b = 0;
  // Each record opens with a byte b. Bit 0x80 marks a point record, and otherwise the record
  // references another glyph; bit 0x40 says another record follows.
  do {
    if (!in.u8(b)) {
      error = FT_Err_Invalid_Composite;
      break;
    }
    // A point record holds c anchors as a byte and n outline points as a u16. Then come c + n x/y
    // pairs at the offset width and c + n flag bytes. When both counts are non-zero, n link bytes
    // name each outline point's anchor; for example, c 2 and n 3 at width 1 take 10 coordinate
    // bytes, 5 flags and 3 links.
    if (b & 0x80) {
      uint8_t c = 0;
      uint16_t n = 0;
      if (!in.u8(c) || !in.u16(n)) {
        error = FT_Err_Invalid_Composite;
        break;
      }
      const uint32_t count = uint32_t{c} + n;
      // Points are charged to the budget, and `count >= budget` is refused so the budget stays
      // above zero.
      if (count >= budget) {
        error = FT_Err_Array_Too_Large;
        break;
      }
      budget -= count;
      FtfPiece piece;
      piece.transform = transform;
      piece.anchors = c;
      piece.x.resize(count);
      piece.y.resize(count);
      bool ok = true;
      for (uint32_t i = 0; i < count && ok; ++i)
        ok = in.value(w2, piece.x[i]) && in.value(w2, piece.y[i]);
      ok = ok && in.bytes(count, piece.flags);
      if (ok && c != 0 && n != 0)
        ok = in.bytes(n, piece.links);
      if (!ok) {
        error = FT_Err_Invalid_Composite;
        break;
      }
      // An outline point tied to an anchor the record does not have cannot be placed.
      if (std::any_of(piece.links.begin(), piece.links.end(), [c](uint8_t l) { return l >= c; })) {
        error = FT_Err_Invalid_Composite;
        break;
      }
      pieces.push_back(std::move(piece));
      continue;
    }

    // The low three bits of b say how many big-endian bytes hold the base glyph index, from 0 to
    // 7. For example, the 2 bytes 01 05 give glyph 261.
    uint64_t base = 0;
    for (int i = 0; i < (b & 7); ++i) {
      uint8_t v = 0;
      if (!in.u8(v)) {
        error = FT_Err_Invalid_Composite;
        break;
      }
      base = base << 8 | v;
    }
    if (error)
      break;
    uint8_t mask = 0;
    FtfTransform local;
    if (!in.u8(mask) || !readFields(mask, local)) {
      error = FT_Err_Invalid_Composite;
      break;
    }
    if (base >= glyphCount_) {
      error = FT_Err_Invalid_Glyph_Index;
      break;
    }
    std::vector<FtfPiece> parts;
    // The base is decoded under this glyph's transform composed with the record's own. It goes
    // into `parts`, so the edits below can address its pieces by index.
    error = decode(static_cast<uint32_t>(base), transform.compose(local), parts, depth + 1, budget);
    if (error)
      break;

    // Edits follow when mask bit 0x80 is set. In e0, the low 6 bits are the piece index, 0x40 adds
    // a high byte e1, and 0x80 says another edit follows.
    if (mask & 0x80) {
      uint8_t e0 = 0;
      do {
        uint8_t e1 = 0, e2 = 0;
        if (!in.u8(e0) || ((e0 & 0x40) && !in.u8(e1)) || !in.u8(e2)) {
          error = FT_Err_Invalid_Composite;
          break;
        }
        // For example, e0 0x45 with e1 2 gives piece 5 + 512 = 517.
        const uint32_t index = (e0 & 0x3Fu) + 256u * e1;
        // The top three bits of e2 pick the edit. Kinds 2 to 6 read one field, kind 7 reads a mask
        // and then its fields, and kinds 0 and 1 read nothing. Bit 0x10 toggles the piece's
        // direction, the low 3 bits count point operations, and 0x08 gives their indices a high
        // byte.
        const int kind = e2 >> 5;
        FtfTransform edit;
        bool ok = true;
        switch (kind) {
          case 2:
            ok = in.value(w1, edit.f[0]);
            break;
          case 3:
            ok = in.value(w1, edit.f[3]);
            break;
          case 4:
            ok = in.value(w2, edit.f[4]);
            edit.f[4] = mul(edit.f[4], 64);
            break;
          case 5:
            ok = in.value(w2, edit.f[5]);
            edit.f[5] = mul(edit.f[5], 64);
            break;
          case 6:
            ok = in.value(w1, edit.f[6]);
            break;
          case 7: {
            uint8_t m = 0;
            ok = in.u8(m) && readFields(m & 0x7F, edit);
            break;
          }
          default:
            break;
        }
        if (!ok) {
          error = FT_Err_Invalid_Composite;
          break;
        }
        // An index past `parts` still has its bytes consumed, so the stream stays aligned, but it
        // changes nothing.
        FtfPiece* piece = index < parts.size() ? &parts[index] : nullptr;
        if (piece) {
          if (e2 & 0x10)
            piece->reversed = !piece->reversed;
          if (kind >= 2)
            piece->transform = piece->transform.compose(edit);
        }
        for (int k = 0; k < (e2 & 7) && !error; ++k) {
          uint8_t p0 = 0, p1 = 0;
          if (!in.u8(p0) || ((e2 & 0x08) && !in.u8(p1))) {
            error = FT_Err_Invalid_Composite;
            break;
          }
          // In p0, the low 4 bits are the point index, bits 4-5 the selector and the top 2 bits
          // the operation. Operation 0 copies a neighbour over the point, and 1 sets its flag to
          // selector bit 0. Operation 2 moves the point: selector 0 moves both axes, 1 only x, 2
          // only y, and 3 uses one value for both. Operation 3 inserts a new outline point after
          // it at dx, dy.
          const uint32_t p = (p0 & 0x0Fu) + 256u * p1;
          const int op = p0 >> 6;
          const int selector = (p0 >> 4) & 3;
          int64_t dx = 0, dy = 0;
          if (op == 2) {
            if (selector == 0)
              ok = in.value(w2, dx) && in.value(w2, dy);
            else if (selector == 1)
              ok = in.value(w2, dx);
            else if (selector == 2)
              ok = in.value(w2, dy);
            else if ((ok = in.value(w2, dx)))
              dy = dx;
          } else if (op == 3) {
            ok = in.value(w2, dx) && in.value(w2, dy);
          }
          if (!ok) {
            error = FT_Err_Invalid_Composite;
            break;
          }
          if (!piece)
            continue;
          const uint32_t c = piece->anchors;
          const uint32_t total = static_cast<uint32_t>(piece->x.size());
          const bool outlinePoint = p >= c && p < total;
          if (op == 0 && outlinePoint) {
            // The point takes its neighbour's place; a lone outline point has no neighbour.
            const uint32_t from = p == c ? p + 1 : p - 1;
            if (from >= total)
              continue;
            piece->x[p] = piece->x[from];
            piece->y[p] = piece->y[from];
            piece->flags[p] = piece->flags[from];
            if (!piece->links.empty())
              piece->links[p - c] = piece->links[from - c];
          } else if (op == 1 && p < total) {
            // Unlike copying and inserting, setting a flag may also address an anchor.
            piece->flags[p] = static_cast<uint8_t>(selector & 1);
          } else if (op == 2 && p < total) {
            piece->x[p] = add(piece->x[p], dx);
            piece->y[p] = add(piece->y[p], dy);
          } else if (op == 3 && outlinePoint) {
            // Each inserted point costs budget, and the count of outline points stays within 16
            // bits.
            if (budget == 0 || total >= 0xFFFF + c) {
              error = FT_Err_Array_Too_Large;
              break;
            }
            --budget;
            uint8_t link = 0;
            if (!piece->links.empty()) {
              // The new point's link copies the point's own link (selector bit 1) or the next
              // outline point's, wrapping round to the first outline point.
              const uint32_t next = p + 1 < total ? p + 1 : c;
              link = piece->links[((selector & 2) ? p : next) - c];
              piece->links.insert(piece->links.begin() + (p + 1 - c), link);
            }
            piece->x.insert(piece->x.begin() + p + 1, dx);
            piece->y.insert(piece->y.begin() + p + 1, dy);
            piece->flags.insert(piece->flags.begin() + p + 1, static_cast<uint8_t>(selector & 1));
          }
        }
      } while (!error && (e0 & 0x80));
      if (error)
        break;
    }
    // The base's pieces are appended only after their edits are applied.
    for (auto& part : parts)
      pieces.push_back(std::move(part));
  } while (b & 0x40);

  // On failure, every piece this call added is removed again.
  if (error)
    pieces.resize(start);
  return error;
}

FT_Error FtfFace::loadGlyph(uint32_t glyph, FT_Int32 loadFlags, FtfOutline* out) const {
  if (!out)
    return FT_Err_Invalid_Argument;
  out->clear();
  std::vector<FtfPiece> pieces;
  if (FT_Error error = decodeGlyph(glyph, FtfTransform(), pieces))
    return error;

  const bool unscaled = (loadFlags & FT_LOAD_NO_SCALE) != 0;
  int64_t ppemX = 0, ppemY = 0, ascender = 0;
  if (unscaled) {
    // In font units, the per-em size is taken as units per em divided by 64, so 2048 units give 32
    // and sx = 2048.
    ppemX = ppemY = face_->units_per_EM / 64;
    ascender = face_->ascender;
  } else {
    if (!face_->size || face_->size->metrics.x_ppem == 0 || face_->size->metrics.y_ppem == 0)
      return FT_Err_Invalid_Size_Handle;
    ppemX = face_->size->metrics.x_ppem;
    ppemY = face_->size->metrics.y_ppem;
    // The ascender is floored to a multiple of 64.
    ascender = face_->size->metrics.ascender & ~FT_Pos{63};
  }
  const int64_t sx = ppemX * 64;
  const int64_t sy = ppemY * 64;
  const uint32_t shift = gridShift_;

  uint8_t modeX = 0, modeY = 0;
  if (!unscaled) {
    auto modeFor = [&](int64_t ppem) {
      const int64_t size = std::clamp<int64_t>(ppem, firstSize_, lastSize_);
      return roundingModes_[static_cast<size_t>(size - firstSize_)];
    };
    modeX = modeFor(ppemX);
    modeY = modeFor(ppemY);
    // A threshold byte with bit 0x80 and ppemY at or below its low 6 bits turns off x rounding. It
    // also sets y to mode 5, which is enable bit 0x04 with kind 1, the cell centre. Bit 0x40 with
    // ppemX at or below the limit does the same for x through 0x28, which is enable bit 0x20 with
    // kind (0x28 >> 3) & 3 = 1.
    if (hasThresholds_ && glyph >= rangeStart_ && glyph <= rangeLast_) {
      const uint8_t t = thresholds_[glyph - rangeStart_];
      if ((t & 0x80) && ppemY <= (t & 0x3F)) {
        modeX = 0;
        modeY = 5;
      } else if ((t & 0x40) && ppemX <= (t & 0x3F)) {
        modeX = 0x28;
        modeY = 0;
      }
    }
  }

  std::vector<FT_Vector> placed;
  for (const FtfPiece& piece : pieces) {
    const int64_t* f = piece.transform.f;
    const uint32_t c = piece.anchors;
    const uint32_t total = static_cast<uint32_t>(piece.x.size());
    // Pieces with a zero scale, or with anchors but no outline points, draw nothing.
    if (f[6] == 0 || total == c)
      continue;
    // Anchors use the transform's matrix scaled to the size with y turned over. Their translation
    // combines the origin, the transform offsets and the ascender.
    const int64_t a0 = mul(f[0], sx) >> 6;
    const int64_t a2 = mul(f[2], sx) >> 6;
    const int64_t a1 = mul(neg(f[1]), sy) >> 6;
    const int64_t a3 = mul(neg(f[3]), sy) >> 6;
    const int64_t tx = add(mul(sx, originX_), mul(f[4], sx) >> 6);
    const int64_t ty = add(add(mul(ascender, int64_t{1} << shift), neg(mul(sy, originY_))),
                           neg(mul(f[5], sy) >> 6));
    placed.resize(total);
    for (uint32_t i = 0; i < total; ++i) {
      const int64_t x = piece.x[i];
      const int64_t y = piece.y[i];
      int64_t px, py;
      // Anchors go through the full transform. Outline points are only scaled by f[6] and the
      // ppem, and become offsets from their linked anchor below; with no anchors they stand on
      // their own.
      if (i < c) {
        px = add(add(mul(x, a0), mul(y, a2)), tx) >> shift;
        py = add(add(mul(x, a1), mul(y, a3)), ty) >> shift;
      } else {
        px = mul(mul(x, f[6]), ppemX) >> shift;
        py = mul(mul(neg(y), f[6]), ppemY) >> shift;
      }
      // Rounding applies only when scaled, and only to anchors or to points of pieces that have
      // anchors. An outline point uses its anchor's flag.
      if (!unscaled && (i < c || c != 0)) {
        const bool anchor = i < c;
        const uint8_t flag = anchor ? piece.flags[i] : piece.flags[piece.links[i - c]];
        px = roundValue(px, modeX, flag & 1, 0x20, 3, anchor);
        py = roundValue(py, modeY, flag & 2, 0x04, 0, anchor);
      }
      placed[i] = FT_Vector{static_cast<FT_Pos>(px), static_cast<FT_Pos>(py)};
    }
    const uint32_t n = total - c;
    for (uint32_t k = 0; k < n; ++k) {
      // A reversed piece is emitted last point first.
      const uint32_t i = c + (piece.reversed ? n - 1 - k : k);
      FT_Vector v = placed[i];
      if (c != 0) {
        const FT_Vector& anchor = placed[piece.links[i - c]];
        v.x = static_cast<FT_Pos>(add(v.x, anchor.x));
        v.y = static_cast<FT_Pos>(add(v.y, anchor.y));
      }
      uint8_t flag = piece.flags[i];
      // The last point always ends the contour, and any flag already carrying 0x80 ends one early.
      // Tags keep only the low two bits.
      if (k == n - 1)
        flag |= 0x80;
      // Passing kMaxPoints clears the whole outline rather than leaving part of it.
      if (out->points.size() >= kMaxPoints) {
        out->clear();
        return FT_Err_Array_Too_Large;
      }
      out->points.push_back(v);
      out->tags.push_back(flag & 3);
      if (flag & 0x80)
        out->contourEnds.push_back(static_cast<uint16_t>(out->points.size() - 1));
    }
  }

  FT_Fixed advance = 0;
  // The advance is scaled like the points. For example, with 1000 units per em and a ppem of 16,
  // sx is 1024 and an advance of 500 becomes 512000 / 1000 = 512. If FreeType fails, the advance
  // stays 0.
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) == 0 && face_->units_per_EM)
    out->advance = static_cast<FT_Pos>(mul(advance, sx) / face_->units_per_EM);
  return 0;
}
