#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// Affine placement of a piece of a compact glyph, in 1/64 units: x' = (f0·x + f2·y) / 64,
// y' = (f1·x + f3·y) / 64, offset (f4, f5) and stroke weight f6 (64 is 1.0).
struct FtfTransform {
  int64_t f[7] = {64, 0, 0, 64, 0, 0, 64};

  // This transform applied after `inner` (the parent's placement of a child's placement).
  FtfTransform compose(const FtfTransform& inner) const;
};

// One outline record as reached while decoding a glyph: the first `anchors` points are skeleton
// points, the rest stroke points given as offsets around their linked anchors. Grid units.
struct FtfPiece {
  FtfTransform transform;
  bool reversed = false;
  uint32_t anchors = 0;
  std::vector<int64_t> x;
  std::vector<int64_t> y;
  std::vector<uint8_t> flags;
  std::vector<uint8_t> links;  // one per outline point when the piece has anchors

  uint32_t outlinePoints() const { return static_cast<uint32_t>(x.size()) - anchors; }
};

// A decoded glyph outline, as FreeType would hand it out: points in font units (unscaled) or
// 26.6 pixels, tag bytes (1 on the curve, 0 quadratic off-curve) and contour end indices.
struct FtfOutline {
  std::vector<FT_Vector> points;
  std::vector<uint8_t> tags;
  std::vector<uint16_t> contourEnds;
  int flags = 0;
  FT_Pos advance = 0;

  void clear();
};

// Reads compact (FTF) glyphs of a face that stock FreeType opened as an ordinary sfnt: the
// header table "FTFH" and the glyph program table "FTFG" are read through the face's stream,
// and glyphs are decoded into outlines exactly as the TrueType driver would load them.
class FtfFace {
 public:
  static constexpr uint16_t kGlyphDataFormat = 0x4654;
  // How deep derived records may nest before a glyph is refused as self-referencing.
  static constexpr int kMaxDepth = 32;
  // A decoded glyph never holds more points than a TrueType outline can.
  static constexpr uint32_t kMaxPoints = 0x7FFF;

  // True when the face's head table marks compact glyph data.
  static bool isCompact(FT_Face face);
  // Reads the compact header of `face`. Answers 0 with a null `out` for a face that is not
  // compact; the face must outlive the result.
  static FT_Error open(FT_Face face, std::unique_ptr<FtfFace>* out);

  uint32_t glyphCount() const { return glyphCount_; }
  uint32_t gridShift() const { return gridShift_; }

  // Appends the pieces of glyph `glyph` placed by `transform` to `pieces`. On error nothing is
  // appended.
  FT_Error decodeGlyph(uint32_t glyph,
                       const FtfTransform& transform,
                       std::vector<FtfPiece>& pieces) const;
  // Loads glyph `glyph` as an outline. With FT_LOAD_NO_SCALE the result is in font units,
  // otherwise in 26.6 pixels of the face's active size.
  FT_Error loadGlyph(uint32_t glyph, FT_Int32 loadFlags, FtfOutline* out) const;

 private:
  explicit FtfFace(FT_Face face) : face_(face) {}

  FT_Error decode(uint32_t glyph,
                  const FtfTransform& transform,
                  std::vector<FtfPiece>& pieces,
                  int depth,
                  uint32_t& budget) const;
  FT_Error location(uint32_t glyph, uint32_t* offset, uint32_t* length) const;

  FT_Face face_;
  uint32_t glyphCount_ = 0;
  uint16_t gridSize_ = 0;
  uint32_t gridShift_ = 0;
  uint32_t widthMatrix_ = 2;  // w1
  uint32_t widthOffset_ = 2;  // w2
  int16_t originX_ = 0;
  int16_t originY_ = 0;
  uint8_t firstSize_ = 0;
  uint8_t lastSize_ = 0;
  std::vector<uint8_t> roundingModes_;
  bool hasThresholds_ = false;
  uint32_t rangeStart_ = 0;
  uint32_t rangeLast_ = 0;
  std::vector<uint8_t> thresholds_;
  std::vector<uint32_t> loca_;  // glyph data offsets, as many as the loca table holds
  FT_ULong glyphDataLength_ = 0;
};
